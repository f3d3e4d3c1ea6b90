# Fuzz targets: the JSON entry points and the PDF intake. Each is replayed over its seeds
# and a fixed set of mutants in every build (fuzz_replay_*); with clang and libFuzzer the
# same targets are also built as coverage-guided fuzzers (fuzz_*), run for a fixed number
# of runs here and for as long as wanted by bench/fuzz.sh.
set(_fuzz ${CMAKE_CURRENT_LIST_DIR})
set(_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
# target: seeds, mutants per seed in the replay
set(_fuzz_json_seeds ${_fuzz}/corpus/json)
set(_fuzz_json_runs 2000)
set(_fuzz_model_reply_seeds ${_fuzz}/corpus/model_reply)
set(_fuzz_model_reply_runs 2000)
# Small fixtures of every kind the intake meets: empty, drawing only, no text, cut short, encrypted, a form.
set(_fuzz_intake_seeds ${_fixtures}/intake-empty.pdf ${_fixtures}/intake-drawing.pdf ${_fixtures}/no-text.pdf
  ${_fixtures}/words-199.pdf ${_fixtures}/intake-truncated.pdf ${_fixtures}/intake-encrypted.pdf
  ${_fixtures}/intake-form.pdf)
set(_fuzz_intake_runs 25)

include(CheckCXXSourceCompiles)
set(VT_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
  ]] VT_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
endif()
if(VT_LIBFUZZER)
  # The core is instrumented for coverage so the fuzzers see which branches an input took.
  target_compile_options(vt_core PRIVATE -fsanitize=fuzzer-no-link)
else()
  message(STATUS "libFuzzer targets skipped: they need clang with -fsanitize=fuzzer (the replays still run)")
endif()

foreach(_t json model_reply intake)
  add_executable(fuzz_replay_${_t} ${_fuzz}/fuzz_${_t}.cpp ${_fuzz}/replay.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/test_folders.cpp)
  target_compile_options(fuzz_replay_${_t} PRIVATE ${VT_WARNINGS})
  target_compile_definitions(fuzz_replay_${_t} PRIVATE VT_TEST_STATE_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(fuzz_replay_${_t} PRIVATE vt_core)
  add_test(NAME fuzz_replay_${_t} COMMAND fuzz_replay_${_t} --runs ${_fuzz_${_t}_runs} ${_fuzz_${_t}_seeds})
  set_tests_properties(fuzz_replay_${_t} PROPERTIES TIMEOUT 300)
  if(VT_LIBFUZZER)
    set(_flags -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    add_executable(fuzz_${_t} ${_fuzz}/fuzz_${_t}.cpp)
    target_compile_options(fuzz_${_t} PRIVATE ${VT_WARNINGS} ${_flags})
    target_link_options(fuzz_${_t} PRIVATE ${_flags})
    target_link_libraries(fuzz_${_t} PRIVATE vt_core)
    # New inputs go to a folder of the build, never into the committed seeds.
    set(_seed_files "")
    foreach(_s ${_fuzz_${_t}_seeds})
      if(IS_DIRECTORY ${_s})
        file(GLOB _in ${_s}/*)
        list(APPEND _seed_files ${_in})
      else()
        list(APPEND _seed_files ${_s})
      endif()
    endforeach()
    list(JOIN _seed_files "," _seed_list)
    set(_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${_t})
    file(MAKE_DIRECTORY ${_corpus})
    add_test(NAME fuzz_${_t} COMMAND fuzz_${_t} -runs=20000 -seed=1 -seed_inputs=${_seed_list} ${_corpus})
    set_tests_properties(fuzz_${_t} PROPERTIES TIMEOUT 600)
  endif()
endforeach()
