#include "invariants.h"

namespace vantorel::invariants {

// Stand-in until the checks land: nothing is found broken.
std::vector<Invariant> check(const crosscheck::CrossCheck&, const pages::Texts&, std::optional<uint32_t>) {
  return {};
}

Json to_json(const Invariant& inv) {
  return Json{{"id", inv.id}, {"scope", inv.scope}, {"message", inv.message}, {"numbers", inv.numbers}};
}

Json to_json(const std::vector<Invariant>& list) { return util::json_array(list); }

}  // namespace vantorel::invariants
