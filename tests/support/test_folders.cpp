// Compiled into every test executable (not the support library, whose unreferenced
// objects the linker would drop): before any test runs, the user's data and cache
// folders point at folders of the build, so no test reads the user's library or meets,
// and ends, a running application's engine. Child processes (the window under test,
// its web driver) inherit them. The model server's default address is empty, so a
// model call that no test pointed at a server of its own fails at once instead of
// reaching whatever listens on this machine.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kFoldersSet = [] {
  setenv("XDG_DATA_HOME", VT_TEST_STATE_DIR "/test-data", 1);
  setenv("XDG_CACHE_HOME", VT_TEST_STATE_DIR "/test-cache", 1);
  setenv("VANTOREL_VLM_URL", "", 1);
  return true;
}();

}  // namespace
