// vantorel-local with the scholarly registries aimed at a loopback stand-in, for the real-window
// tests: Crossref knows the first reference of the two-column fixture article, OpenAlex nothing,
// and the other registries answer as if they found no one. Nothing leaves the machine.
#include <unistd.h>

#include <cstdio>

#include "registry_standin.h"
#include "window_run.h"

namespace {

constexpr const char* kCrossrefWork = R"({"message": {"items": [{
  "title": ["Sleep disturbance and falls in residential aged care: a cohort study"],
  "author": [{"given": "N", "family": "Okafor"}, {"given": "P", "family": "Lindgren"}, {"given": "H", "family": "Watts"}],
  "container-title": ["J Geriatr Sleep Med"], "issued": {"date-parts": [[2018]]},
  "DOI": "10.5555/vt.sleep.2018", "URL": "https://doi.org/10.5555/vt.sleep.2018"}]}})";

void script(vantorel::test::RegistryStandin& standin) {
  using vantorel::test::Reply;
  standin.script("/crossref/works*", {Reply{200, kCrossrefWork}});
  standin.script("/openalex/works*", {Reply{200, R"({"results": []})"}});
  standin.script("/openalex/authors*", {Reply{200, R"({"results": []})"}});
  standin.script("/orcid/*", {Reply{200, R"({"expanded-result": []})"}});
  standin.script("/s2/*", {Reply{200, R"({"data": []})"}});
  standin.script("/ror/*", {Reply{200, R"({"items": []})"}});
}

}  // namespace

int main(int argc, char** argv) {
  vantorel::test::RegistryStandin standin;
  script(standin);
  int status = vantorel::run_window(argc, argv);
  std::fflush(nullptr);
  _exit(status);
}
