#include "cli/output.h"

#include "cli/console.h"

namespace cli {

Output create_output(const std::string& path, const std::string* refuse_same_as) {
  Output out;
  if (refuse_same_as != nullptr && same_file(*refuse_same_as, path)) {
    out.failure = OutputFailure::kSameFile;
    return out;
  }
  show_console();  // a FIFO waits here for its reader
  out.file = File::open_write(path, &out.error);
  if (!out.file.is_open()) out.failure = OutputFailure::kOpen;
  return out;
}

}  // namespace cli
