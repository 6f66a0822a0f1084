# The options of the normal build in build/, which the set-up and the test
# command share: configured alike, the test command compiles none of the
# set-up's objects again. Warnings are errors there, as in every test build.
# shellcheck disable=SC2034  # used by the scripts that source this file
release_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTREVIK_WERROR=ON)
