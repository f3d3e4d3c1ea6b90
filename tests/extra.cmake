# The front end: built with its own npm tools, tested with node's test runner (pure modules)
# and in headless Chromium (pages).
find_program(VT_NODE node REQUIRED)
find_program(VT_NPM npm REQUIRED)
set(_fe ${CMAKE_SOURCE_DIR}/frontend)

# scripts/setup installs the tools; a bare cmake run on a fresh clone does it here.
if(NOT EXISTS ${_fe}/node_modules/.package-lock.json)
  execute_process(COMMAND ${VT_NPM} ci --silent --no-audit --no-fund
    WORKING_DIRECTORY ${_fe} COMMAND_ERROR_IS_FATAL ANY)
endif()

file(GLOB_RECURSE _fe_sources CONFIGURE_DEPENDS ${_fe}/src/* ${_fe}/tools/*)
set(_fe_stamp ${CMAKE_BINARY_DIR}/frontend/dist.stamp)
add_custom_command(OUTPUT ${_fe_stamp}
  COMMAND ${VT_NODE} tools/build.mjs
  COMMAND ${CMAKE_COMMAND} -E touch ${_fe_stamp}
  DEPENDS ${_fe_sources} ${_fe}/index.html ${_fe}/package-lock.json
  WORKING_DIRECTORY ${_fe}
  COMMENT "Building the front end")
add_custom_target(frontend_dist ALL DEPENDS ${_fe_stamp})

add_test(NAME frontend_unit COMMAND ${VT_NODE} --test test/unit WORKING_DIRECTORY ${_fe})
add_test(NAME frontend_boot COMMAND ${VT_NODE} --test test/browser WORKING_DIRECTORY ${_fe})
set_tests_properties(frontend_boot PROPERTIES TIMEOUT 300)
