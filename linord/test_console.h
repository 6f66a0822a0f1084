// The consoles for in-process tests of LINORD: keep what a run prints on
// each stream.
#pragma once

#include <string>

#include "cli/console.h"
#include "linord/progress.h"

namespace linord {

class Recorder {
 public:
  operator const Consoles&() const { return consoles_; }
  std::string out, err;

 private:
  cli::Console out_console_{out}, err_console_{err};
  Consoles consoles_{out_console_, err_console_};
};

}  // namespace linord
