# A Debian package of the whole suite: `cpack -G DEB` in the build folder
# (scripts/package.sh does the whole build). It holds what `cmake --install`
# lays out: the tools in bin and their manual pages in share/man/man1.

set(CPACK_PACKAGE_NAME "trevik-tools")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Trevik soft")
set(CPACK_PACKAGE_CONTACT "Trevik tools maintainers <trevik-tools@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "small tools for text files, binary files and ZX Spectrum screens")
set(CPACK_PACKAGE_DESCRIPTION
"Nineteen small command-line tools: a line sorter for files of any size
(LINORD), converters between ZX Spectrum screens and BMP pictures (RASTOR,
monoscr), a screen viewer (PixPeek), a byte-string replacer (PREHOD), a file
cutter (ODKROJ), a binary-to-text cleaner (txtclean), a spaces-to-tabs
converter (gapfold), a byte counter (charstat), hexadecimal, decimal and
binary dumps and a hex loader (b16dump, b10dump, b2dump, s10dump, w16dump,
b16load), an assembler-listing converter (lstconv), a GUID byte-order
converter (guidflip), a speech generator (speechgen) and a display-mode
lister (ddmodes). Console lines and written text files end with CR LF.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The architecture comes from `dpkg --print-architecture` of the building machine.

# The runtime libraries: the C and C++ runtimes for every tool, GTK 3 for
# PixPeek's window, Xlib and XRandR for ddmodes' mode list. dpkg-shlibdeps
# reads them, with the minimum versions, from the built executables; where
# it is missing they are named by hand.
find_program(TREVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TREVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libgtk-3-0, libx11-6, libxrandr2")
endif()

include(CPack)
