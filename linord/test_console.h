// A console for in-process tests of LINORD: keeps what a run prints, with
// system errors as "name: errno" so tests do not depend on the C library's
// wording.
#pragma once

#include <string>
#include <string_view>

#include "linord/progress.h"

namespace linord {

class Recorder : public ConsoleSink {
 public:
  void text(std::string_view s) override { out += s; }
  void progress_mark() override { err += ' '; }
  void warning(std::string_view s) override { err += s; }
  void system_error(std::string_view name, int error) override {
    err += std::string(name) + ": " + std::to_string(error) + "\n";
  }
  std::string out, err;
};

}  // namespace linord
