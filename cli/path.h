// Names of files as text: where a name leads and the folder it stands in.
#pragma once

#include <string>

namespace cli {

/// Through a symbolic link the file to replace is the one it names; the
/// link itself stays. The name resolved to the real file, or `target` as
/// it stands when it cannot be resolved (a name that does not exist yet).
std::string real_target(const std::string& target);

/// "dir/" for "dir/name", "" for a bare name.
std::string folder_part(const std::string& path);

}  // namespace cli
