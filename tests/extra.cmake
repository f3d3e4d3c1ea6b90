# The front end's own tests: node's test runner for the pure modules and the build, and the
# pages in headless Chromium (frontend/CMakeLists.txt builds dist/ they read).
set(_fe ${CMAKE_SOURCE_DIR}/frontend)
add_test(NAME frontend_unit COMMAND ${VT_NODE} --test test/unit WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_boot COMMAND ${VT_NODE} --test test/browser WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_mock_run COMMAND ${VT_NODE} --test test/e2e/mock-run.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_shell COMMAND ${VT_NODE} --test test/e2e/shell.test.mjs test/e2e/rail.test.mjs test/e2e/platform-words.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_customize COMMAND ${VT_NODE} --test test/e2e/customize.test.mjs test/e2e/checks-host.test.mjs
  test/e2e/styles.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_tiles COMMAND ${VT_NODE} --test test/e2e/tiles.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_library_setup COMMAND ${VT_NODE} --test test/e2e/setup.test.mjs test/e2e/library.test.mjs
  test/e2e/contents.test.mjs test/e2e/format-tuck.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_essential COMMAND ${VT_NODE} --test test/e2e/essential.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_guidelines COMMAND ${VT_NODE} --test test/e2e/guidelines.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_matched COMMAND ${VT_NODE} --test test/e2e/matched-guidelines.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_chat COMMAND ${VT_NODE} --test test/unit/chat-validate.test.mjs test/e2e/chat.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_lookups COMMAND ${VT_NODE} --test test/unit/references.test.mjs test/e2e/lookups.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_authors_similar COMMAND ${VT_NODE} --test test/unit/authors-similar.test.mjs test/e2e/authors-similar.test.mjs
  WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_comments COMMAND ${VT_NODE} --test test/unit/comments.test.mjs test/e2e/comments.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_reports COMMAND ${VT_NODE} --test test/unit/reports.test.mjs test/e2e/reports.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_journal_styles COMMAND ${VT_NODE} --test test/unit/journal-styles.test.mjs test/e2e/journal-styles.test.mjs
  WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_dev_tools COMMAND ${VT_NODE} --test test/unit/dev-tools.test.mjs test/e2e/dev-tools.test.mjs WORKING_DIRECTORY ${_fe})
set_tests_properties(frontend_dev_tools PROPERTIES TIMEOUT 300 ENVIRONMENT "VT_BUILD_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME frontend_ai_review COMMAND ${VT_NODE} --test test/unit/ai-review.test.mjs test/e2e/ai-review.test.mjs WORKING_DIRECTORY ${_fe})
set_tests_properties(frontend_boot frontend_mock_run frontend_shell frontend_customize frontend_tiles frontend_library_setup
  frontend_essential frontend_guidelines frontend_matched frontend_chat frontend_lookups frontend_comments frontend_journal_styles
  frontend_authors_similar frontend_ai_review frontend_reports PROPERTIES TIMEOUT 300)
# The page in the real window: the application on an X server of its own, the model stand-in on a free port.
# Each window has its own X server and ports, so the checks' windows run beside the others.
file(GLOB _window_tests CONFIGURE_DEPENDS RELATIVE ${_fe} ${_fe}/test/window/*.test.mjs)
list(REMOVE_ITEM _window_tests test/window/essential.test.mjs test/window/chat.test.mjs test/window/lookups.test.mjs
  test/window/comments.test.mjs test/window/matched-guidelines.test.mjs test/window/styles.test.mjs test/window/authors.test.mjs
  test/window/about.test.mjs test/window/ai-review.test.mjs test/window/reports.test.mjs)
add_test(NAME frontend_window COMMAND ${VT_NODE} --test --test-concurrency=1 ${_window_tests} WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_essential_window COMMAND ${VT_NODE} --test test/window/essential.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_chat_window COMMAND ${VT_NODE} --test test/window/chat.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_lookups_window COMMAND ${VT_NODE} --test test/window/lookups.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_comments_window COMMAND ${VT_NODE} --test test/window/comments.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_matched_window COMMAND ${VT_NODE} --test test/window/matched-guidelines.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_styles_window COMMAND ${VT_NODE} --test test/window/styles.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_authors_window COMMAND ${VT_NODE} --test test/window/authors.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_about_window COMMAND ${VT_NODE} --test test/window/about.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_ai_review_window COMMAND ${VT_NODE} --test test/window/ai-review.test.mjs WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_reports_window COMMAND ${VT_NODE} --test test/window/reports.test.mjs WORKING_DIRECTORY ${_fe})
set_tests_properties(frontend_window PROPERTIES TIMEOUT 900 ENVIRONMENT "VT_BUILD_DIR=${CMAKE_BINARY_DIR}")
set_tests_properties(frontend_essential_window frontend_chat_window frontend_lookups_window frontend_comments_window
  frontend_matched_window frontend_styles_window frontend_authors_window frontend_about_window
  frontend_ai_review_window frontend_reports_window PROPERTIES TIMEOUT 300 ENVIRONMENT "VT_BUILD_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME frontend_pages_article COMMAND ${VT_NODE} --test test/e2e/pages.test.mjs test/e2e/article.test.mjs WORKING_DIRECTORY ${_fe})
set_tests_properties(frontend_pages_article PROPERTIES TIMEOUT 300)
