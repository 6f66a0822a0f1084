// The console side of the dump tools and b16load: each tool's main hands
// over here, so the steps, messages and exit statuses are written once.
#pragma once

#include "dumps/family.h"

namespace dumps {

/// Expands wildcards, prints the banner, checks the arguments, runs the
/// conversion and reports it; returns the exit status.
int family_main(Tool tool, int argc, char** argv);

}  // namespace dumps
