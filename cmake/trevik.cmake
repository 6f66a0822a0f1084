# Helpers shared by the tool folders.

# trevik_executable(<exe name> <target> SOURCES ... LIBS ...)
# Builds a deliverable into build/bin under its exact name.
function(trevik_executable exe_name target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${exe_name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

# trevik_test(<target> SOURCES ... LIBS ... [TOOLS <macro>=<target> ...])
# A GoogleTest binary registered with CTest. Each TOOLS entry passes the
# path of a built executable to the test as a preprocessor macro, so
# end-to-end tests always run the executable of this very build.
function(trevik_test target)
  if(NOT TREVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;TOOLS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  foreach(tool IN LISTS ARG_TOOLS)
    string(REPLACE "=" ";" pair ${tool})
    list(GET pair 0 macro)
    list(GET pair 1 tool_target)
    target_compile_definitions(${target} PRIVATE "${macro}=\"$<TARGET_FILE:${tool_target}>\"")
    add_dependencies(${target} ${tool_target})
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()
