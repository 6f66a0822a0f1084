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

# Test code is built for speed of building: its own optimisation matters
# little (the libraries and tools under test keep the build's flags), while
# optimising costs much of a test file's compile time: -O0, except in the
# thread-checking build, where every access of unoptimised code is checked
# and the tests' own oracles and inputs would cost more to run than -O1
# costs to compile. Later flags win, so this overrides the build's level.
# g++ 12 reports bounds and overflow warnings inside the standard headers
# of a precompiled header that it keeps quiet about otherwise (string
# copies of known size); the sanitizer builds run this code with bounds
# checked.
function(trevik_test_code_flags target)
  if(TREVIK_TSAN)
    target_compile_options(${target} PRIVATE -O1)
  else()
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_options(${target} PRIVATE
    -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endfunction()

# trevik_test_program(<target> <libs>...): what every test program shares:
# GoogleTest's main, the test-code flags, and the headers nearly every
# test file includes, compiled once per build (testkit/CMakeLists.txt).
function(trevik_test_program target)
  set_target_properties(${target} PROPERTIES TREVIK_TEST_CODE ON)
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest_main)
  trevik_test_code_flags(${target})
  target_precompile_headers(${target} REUSE_FROM test_headers)
endfunction()

# trevik_test(<target> [TOOLS_ONLY] SOURCES ... LIBS ... [TOOLS <macro>=<target> ...])
# A GoogleTest binary registered with CTest, labelled with its own name.
#
# Sources named *e2e_test.cpp (all sources with TOOLS_ONLY) only run built
# tools. They form a program of their own, <target>_e2e (or <target>
# itself when nothing else is left). Such a program
# is built in the normal build only, labelled "tools_<its name>": it
# reaches each tool through testkit::tool(), which takes the tools from
# $TREVIK_TOOLS_DIR when it is set, else from this build's bin/. So the one
# compiled program also runs against the sanitizer builds' tools:
# scripts/test.sh does that with
#   TREVIK_TOOLS_DIR=<sanitizer build>/bin ctest -L '^tools_'
# in the normal build. Each TOOLS entry defines <macro> as such a call for
# the executable of <target>, usable wherever a std::string is.
function(trevik_test target)
  if(NOT TREVIK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TOOLS_ONLY" "" "SOURCES;LIBS;TOOLS" ${ARGN})
  set(unit_sources)
  set(tool_sources)
  foreach(source IN LISTS ARG_SOURCES)
    if(ARG_TOOLS_ONLY OR source MATCHES "e2e_test\\.cpp$")
      list(APPEND tool_sources ${source})
    else()
      list(APPEND unit_sources ${source})
    endif()
  endforeach()

  if(unit_sources)
    add_executable(${target} ${unit_sources})
    trevik_test_program(${target} ${ARG_LIBS})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${target})
    set(tools_target ${target}_e2e)
  else()
    set(tools_target ${target})
  endif()

  if(NOT tool_sources OR TREVIK_SANITIZE OR TREVIK_TSAN)
    return()
  endif()
  add_executable(${tools_target} ${tool_sources})
  trevik_test_program(${tools_target} ${ARG_LIBS})
  foreach(tool IN LISTS ARG_TOOLS)
    string(REPLACE "=" ";" pair ${tool})
    list(GET pair 0 macro)
    list(GET pair 1 tool_target)
    target_compile_definitions(
      ${tools_target} PRIVATE "${macro}=::testkit::tool(\"$<TARGET_FILE_NAME:${tool_target}>\")")
    add_dependencies(${tools_target} ${tool_target})
  endforeach()
  gtest_discover_tests(${tools_target} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS tools_${tools_target})
endfunction()

# trevik_compiles_with_pkgconfig(<target> <var>): whether the target
# compiles with the flags of a pkg-config library (GTK, X11), directly or
# through the libraries it links. Those flags (-pthread) define macros a
# shared precompiled header must not differ in.
function(trevik_compiles_with_pkgconfig target var)
  set(found OFF)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${property})
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^PkgConfig::")
        set(found ON)
      elseif(TARGET ${lib} AND NOT lib MATCHES "::")
        trevik_compiles_with_pkgconfig(${lib} nested)
        if(nested)
          set(found ON)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# trevik_share_code_headers(<folder>...): the standard headers the suite's
# own code includes nearly everywhere, precompiled once per build for every
# library and executable in the folders but the test programs (which share
# theirs, see testkit/) and those built with a pkg-config library's flags.
# Parsing them is most of a small file's compile.
function(trevik_share_code_headers)
  add_library(code_headers OBJECT ${PROJECT_SOURCE_DIR}/cmake/code_headers.cpp)
  target_precompile_headers(code_headers PRIVATE
    <algorithm> <cstdint> <cstring> <functional> <memory> <string> <string_view> <vector>)
  foreach(folder IN LISTS ARGN)
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(test_code ${target} TREVIK_TEST_CODE)
      trevik_compiles_with_pkgconfig(${target} pkgconfig)
      if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" AND NOT test_code AND NOT pkgconfig)
        target_precompile_headers(${target} REUSE_FROM code_headers)
      endif()
    endforeach()
  endforeach()
endfunction()
