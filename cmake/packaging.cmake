# Two Debian packages, one per install component (`cpack -G DEB` in the build
# folder; scripts/package.sh does the whole build):
#   trevik-tools      the console tools, their manual pages and completion;
#   trevik-tools-x11  PixPeek and ddmodes, which need an X display and GTK.
# Each also holds what Debian asks of every package in /usr/share/doc: the
# copyright in the machine-readable format and changelog.Debian.gz.
include(GNUInstallDirs)

# The project has no mail domain of its own, so the address is at the
# domain reserved for examples: nobody can own it and receive the mail.
# Whoever publishes the packages puts their own name and address here (or
# passes -DTREVIK_MAINTAINER="Name <address>" to cmake).
set(TREVIK_MAINTAINER "Trevik tools maintainers <trevik-tools@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME "trevik-tools")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Trevik soft")
set(CPACK_PACKAGE_CONTACT "${TREVIK_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console x11)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE "trevik-tools")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(TREVIK_DEB_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
# The architecture comes from `dpkg --print-architecture` of the building machine.

set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME "trevik-tools")
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
"small tools for text files, binary files and ZX Spectrum screens
Seventeen small command-line tools: a line sorter for files of any size
(LINORD), converters between ZX Spectrum screens and BMP pictures (RASTOR,
monoscr), a byte-string replacer (PREHOD), a file cutter (ODKROJ), a
binary-to-text cleaner (txtclean), a spaces-to-tabs converter (gapfold), a
byte counter (charstat), hexadecimal, decimal and binary dumps and a hex
loader (b16dump, b10dump, b2dump, s10dump, w16dump, b16load), an
assembler-listing converter (lstconv), a GUID byte-order converter
(guidflip) and a speech generator (speechgen).
Console lines and written text files end with CR LF.
The X display tools PixPeek and ddmodes are in trevik-tools-x11.")

set(CPACK_DEBIAN_X11_PACKAGE_NAME "trevik-tools-x11")
set(CPACK_DEBIAN_X11_PACKAGE_SECTION "x11")
set(CPACK_DEBIAN_X11_DESCRIPTION
"ZX Spectrum screen viewer and X display-mode lister
The X display tools of the Trevik tools: PixPeek shows a ZX Spectrum screen
in a window at single or double size, and ddmodes lists the display modes
of the X display.
Console lines end with CR LF.
The console tools are in trevik-tools.")

# The runtime libraries: dpkg-shlibdeps reads them, with their minimum
# versions, from each package's own executables, so the console package
# depends on no X or GTK library. Where it is missing they are named by hand.
# PixPeek's file dialog also needs the icon theme it draws its icons from.
find_program(TREVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TREVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_X11_PACKAGE_DEPENDS "adwaita-icon-theme")
else()
  set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  set(CPACK_DEBIAN_X11_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libgtk-3-0, libglib2.0-0, libx11-6, libxrandr2, adwaita-icon-theme")
endif()

# /usr/share/doc/<package>: the licence in Debian's machine-readable
# copyright format, made from LICENSE, and the packaging changelog,
# gzipped as Debian wants it. Only the packages carry them
# (EXCLUDE_FROM_ALL keeps them out of a plain `cmake --install`).
file(READ "${CMAKE_SOURCE_DIR}/LICENSE" trevik_license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" trevik_license "${trevik_license}")
string(REGEX REPLACE "\n+$" "" trevik_license "${trevik_license}")
string(REGEX REPLACE "\n\n" "\n.\n" trevik_license "${trevik_license}")
string(REGEX REPLACE "\n" "\n " trevik_license "${trevik_license}")
set(deb_dir "${CMAKE_BINARY_DIR}/debian")
file(WRITE "${deb_dir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: trevik-tools
Upstream-Contact: ${TREVIK_MAINTAINER}

Files: *
Copyright: 2026 Trevik tools contributors
License: Expat

License: Expat
 ${trevik_license}
")
configure_file("${CMAKE_SOURCE_DIR}/packaging/changelog.in" "${deb_dir}/changelog" @ONLY)
add_custom_command(
  OUTPUT "${deb_dir}/changelog.Debian.gz"
  COMMAND gzip -9nkf "${deb_dir}/changelog"
  COMMAND ${CMAKE_COMMAND} -E rename "${deb_dir}/changelog.gz" "${deb_dir}/changelog.Debian.gz"
  DEPENDS "${deb_dir}/changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${deb_dir}/changelog.Debian.gz")
foreach(component console x11)
  string(TOUPPER ${component} upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  install(FILES "${deb_dir}/copyright" "${deb_dir}/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}"
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  if(EXISTS "${CMAKE_SOURCE_DIR}/packaging/${package}.lintian-overrides")
    install(FILES "${CMAKE_SOURCE_DIR}/packaging/${package}.lintian-overrides"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
            RENAME ${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

include(CPack)

# The packages hold what they should, hardened, and lintian passes them.
# Only a Release build takes the hardening flags, so only there.
if(TREVIK_TESTS AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TREVIK_SANITIZE AND NOT TREVIK_FUZZ)
  set(console_tools ${TREVIK_TOOLS})
  list(REMOVE_ITEM console_tools ${TREVIK_X11_TOOLS})
  add_test(NAME debian_packages
           COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/check_packages.sh
                   ${CMAKE_BINARY_DIR} ${console_tools} -- ${TREVIK_X11_TOOLS})
  set_tests_properties(debian_packages PROPERTIES TIMEOUT 900 RESOURCE_LOCK trevik_install)
endif()
