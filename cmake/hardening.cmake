# A Release build takes the hardening flags Debian builds its own packages
# with, as dpkg-buildflags gives them with every hardening feature on:
# _FORTIFY_SOURCE, the strong stack protector, format-string checks, and a
# read-only relocation table bound at start-up (relro, bind-now). Its -g and
# -O2 are left out: the build type chooses debug information and
# optimisation. Sanitizer and fuzz builds keep their own flags, which
# fortification would only get in the way of. Without dpkg-buildflags (not
# a Debian system) the build goes on unhardened.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR TREVIK_SANITIZE OR TREVIK_FUZZ)
  return()
endif()
find_program(TREVIK_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TREVIK_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: Release build without hardening flags")
  return()
endif()

function(trevik_buildflags kind var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TREVIK_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
  set(${var} ${flags} PARENT_SCOPE)
endfunction()

trevik_buildflags(CPPFLAGS trevik_cppflags)
trevik_buildflags(CXXFLAGS trevik_cxxflags)
trevik_buildflags(LDFLAGS trevik_ldflags)
add_compile_options(${trevik_cppflags} ${trevik_cxxflags})
add_link_options(${trevik_ldflags})
message(STATUS "Hardening flags: ${trevik_cppflags} ${trevik_cxxflags} ${trevik_ldflags}")
