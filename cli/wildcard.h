// Expansion of "*" and "?" patterns in arguments, for the tools that take
// file patterns. A shell usually expands them first; a quoted pattern
// reaches the tool unexpanded and is expanded here, with "*" and "?" as
// the only wildcards.
#pragma once

#include <string>
#include <vector>

namespace cli {

/// Returns argv[1..argc-1] with every argument that holds "*" or "?"
/// replaced by the matching names in sorted (byte) order. A pattern that
/// matches nothing stays as it is. "[", "]" and backslashes are ordinary
/// characters: they match only themselves.
std::vector<std::string> expand_wildcards(int argc, char** argv);
/// The same for arguments already taken from the command line.
std::vector<std::string> expand_wildcards(std::vector<std::string> args);

}  // namespace cli
