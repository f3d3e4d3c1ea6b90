#include "registries/orcid.h"

namespace vantorel::orcid {

Json to_json(const OrcidCheck& check) {
  using S = OrcidCheck::Status;
  switch (check.status) {
    case S::confirmed: return Json{{"status", "confirmed"}, {"name", check.name}};
    case S::other: return Json{{"status", "other"}, {"name", check.name}};
    case S::hidden: return Json{{"status", "private"}};
    case S::unregistered: return Json{{"status", "unregistered"}};
    case S::invalid: break;
  }
  return Json{{"status", "invalid"}};
}

}  // namespace vantorel::orcid
