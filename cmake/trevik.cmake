# Helpers shared by the tool folders.

# The nineteen deliverables, by executable name: the one list the suite
# tests, the manual-page checks, the install check and the packages use.
set(TREVIK_TOOLS
    LINORD RASTOR monoscr PixPeek PREHOD ODKROJ txtclean gapfold charstat
    b16dump b10dump b2dump s10dump w16dump b16load lstconv guidflip speechgen ddmodes)
# The ones that need an X display. They install as their own component (and
# package), so the console tools come without a desktop stack.
set(TREVIK_X11_TOOLS PixPeek ddmodes)

# trevik_tool_folders(<var>): the folders that build TREVIK_TOOLS, each
# once: a tool's folder is its name in lower case, except the dump family
# (b16dump ... w16dump and b16load), which shares dumps/.
function(trevik_tool_folders var)
  set(folders)
  foreach(exe IN LISTS TREVIK_TOOLS)
    string(TOLOWER ${exe} folder)
    if(folder MATCHES "^[bsw][0-9]+(dump|load)$")
      set(folder dumps)
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "no folder ${folder}/ builds ${exe}")
    endif()
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${var} ${folders} PARENT_SCOPE)
endfunction()

# trevik_component(<exe name> <var>): the install component of a tool and
# of everything that belongs to it: "x11" or "console".
function(trevik_component exe_name var)
  if(exe_name IN_LIST TREVIK_X11_TOOLS)
    set(${var} x11 PARENT_SCOPE)
  else()
    set(${var} console PARENT_SCOPE)
  endif()
endfunction()

# trevik_executable(<exe name> <target> SOURCES ... LIBS ...)
# Builds a deliverable into build/bin under its exact name.
function(trevik_executable exe_name target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${exe_name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  trevik_component(${exe_name} component)
  install(TARGETS ${target} RUNTIME DESTINATION bin COMPONENT ${component})
  # Lets a check that knows only the executable's name depend on its target.
  set_property(GLOBAL PROPERTY TREVIK_TARGET_${exe_name} ${target})
endfunction()

# trevik_tool_targets(<var>): the targets that build TREVIK_TOOLS.
function(trevik_tool_targets var)
  set(targets)
  foreach(exe IN LISTS TREVIK_TOOLS)
    get_property(target GLOBAL PROPERTY TREVIK_TARGET_${exe})
    if(NOT target)
      message(FATAL_ERROR "no target builds ${exe}")
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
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
