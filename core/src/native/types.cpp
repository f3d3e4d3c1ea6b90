#include "native/types.h"

#include <cmath>

namespace vantorel::types {
namespace {

// Members are written in order; each knows whether a comma goes before it.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  std::string& key(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }
  void text(const char* name, const std::string& v) { key(name) += util::dump(Json(v)); }
  void integer(const char* name, uint64_t v) { key(name) += std::to_string(v); }
  void number(const char* name, float v) { key(name) += std::isfinite(v) ? util::f32_text(v) : "null"; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace

void write_json(std::string& out, const Anchor& a) {
  ObjectWriter o(out);
  o.number("l", a.l);
  o.number("t", a.t);
  o.number("w", a.w);
  o.number("h", a.h);
}

void write_json(std::string& out, const Elsewhere& e) {
  ObjectWriter o(out);
  o.integer("page", e.page);
  if (e.at) write_json(o.key("at"), *e.at);
  if (e.differs) o.key("differs") += "true";
}

void write_json(std::string& out, const Section& s) {
  ObjectWriter o(out);
  o.text("label", s.label);
  o.integer("page", s.page);
  if (s.at) write_json(o.key("at"), *s.at);
  if (!s.also.empty()) {
    std::string& also = o.key("also");
    also += '[';
    for (size_t i = 0; i < s.also.size(); ++i) {
      if (i > 0) also += ',';
      write_json(also, s.also[i]);
    }
    also += ']';
  }
  o.number("confidence", s.confidence);
  o.integer("level", s.level);
  if (!s.locate.empty()) o.text("locate", s.locate);
  if (!s.imrad.empty()) o.text("imrad", s.imrad);
}

std::string json_text(const Section& s) {
  std::string out;
  write_json(out, s);
  return out;
}

Json to_json(const Anchor& a) {
  return Json{{"l", util::f32_wide(a.l)}, {"t", util::f32_wide(a.t)}, {"w", util::f32_wide(a.w)},
              {"h", util::f32_wide(a.h)}};
}

Json to_json(const Elsewhere& e) {
  Json o{{"page", e.page}};
  if (e.at) o["at"] = to_json(*e.at);
  if (e.differs) o["differs"] = true;
  return o;
}

Json to_json(const Section& s) {
  Json o{{"label", s.label}, {"page", s.page}, {"confidence", util::f32_wide(s.confidence)}, {"level", s.level}};
  if (s.at) o["at"] = to_json(*s.at);
  if (!s.also.empty()) o["also"] = util::json_array(s.also);
  util::put_nonempty(o, "locate", s.locate);
  util::put_nonempty(o, "imrad", s.imrad);
  return o;
}

Json to_json(const std::vector<Section>& sections) { return util::json_array(sections); }

}  // namespace vantorel::types
