#include "registries/reference_registry.h"

namespace vantorel::reference_registry {

Json to_json(const RegistryRecord& record) {
  Json j{{"title", record.title},         {"authors", record.authors}, {"journal", record.journal},
         {"year", util::or_null(record.year)}, {"doi", util::or_null(record.doi)}, {"url", record.url}};
  util::put_opt(j, "retractedBy", record.retracted_by);
  return j;
}

Json to_json(const FieldCheck& check) {
  return Json{{"field", check.field}, {"status", check.status}, {"registry", check.registry}};
}

namespace {

Json record_or_null(const std::optional<RegistryRecord>& record) {
  return record ? to_json(*record) : Json(nullptr);
}

}  // namespace

Json to_json(const ReferenceCheck& check) {
  Json fields = Json::array();
  for (const auto& f : check.fields) fields.push_back(to_json(f));
  return Json{{"status", check.status},
              {"doi", util::or_null(check.doi)},
              {"crossref", record_or_null(check.crossref)},
              {"openalex", record_or_null(check.openalex)},
              {"crossrefCheck", check.crossref_check},
              {"openalexCheck", check.openalex_check},
              {"fields", std::move(fields)},
              {"details", check.details},
              {"retraction", check.retraction},
              {"retractionDoi", util::or_null(check.retraction_doi)}};
}

// Stand-in until the registry clients land: no registry is asked.
ReferenceCheck check(std::string_view) { return ReferenceCheck{}; }

}  // namespace vantorel::reference_registry
