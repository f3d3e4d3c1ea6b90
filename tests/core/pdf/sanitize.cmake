# The intake tests once more with AddressSanitizer and UBSan over the intake's own sources
# (the rest of the core is linked uninstrumented), so bad PDFs are read under the sanitizers
# in every test run. Those objects define every intake symbol, so the linker takes none from vt_core.
if(VT_SANITIZE)
  return()  # the whole build is sanitized already
endif()
set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
set(_src ${CMAKE_SOURCE_DIR}/core/src)
add_executable(test_core_pdf_asan
  ${CMAKE_CURRENT_LIST_DIR}/pdf_intake_test.cpp ${CMAKE_CURRENT_LIST_DIR}/runs_extract_test.cpp
  ${_src}/pdf/intake.cpp ${_src}/pdf/binding.cpp ${_src}/pdf/render.cpp ${_src}/pdf/runs.cpp ${_src}/pdf/text.cpp
  ${_src}/util/png.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_folders.cpp)
target_compile_options(test_core_pdf_asan PRIVATE ${VT_WARNINGS} ${_san})
target_link_options(test_core_pdf_asan PRIVATE ${_san})
target_link_libraries(test_core_pdf_asan PRIVATE vt_test_support GTest::gtest_main)
add_test(NAME pdf_intake_asan COMMAND test_core_pdf_asan)
# Leaks are checked too: the engine, loaded and unloaded per call, leaves none behind.
set_tests_properties(pdf_intake_asan PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1" TIMEOUT 300)
