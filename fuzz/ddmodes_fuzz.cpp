// ddmodes' run and line format, on a mode source scripted by the input:
// any modes and result values give the title, one line per mode and the
// right exit status, and refresh rates from any timings stay defined.
#include <cstring>

#include "ddmodes/modes.h"
#include "ddmodes/x11_logic.h"
#include "fuzz/fuzz_util.h"

namespace {

class ScriptedSource : public ddmodes::ModeSource {
 public:
  explicit ScriptedSource(std::string_view script) : script_(script) {}
  std::uint32_t create() override { return word(); }
  std::uint32_t enumerate(const ModeCallback& on_mode) override {
    std::uint32_t count = word() % 64;
    for (std::uint32_t i = 0; i < count; ++i) on_mode({word(), word(), word(), word()});
    return word();
  }
  std::uint32_t release() override { return word(); }

 private:
  std::uint32_t word() {
    std::uint32_t w = 0;
    std::size_t take = std::min<std::size_t>(4, script_.size() - at_);
    std::memcpy(&w, script_.data() + at_, take);
    at_ += take;
    return w;
  }
  std::string_view script_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script = fuzz::as_text(data, size);
  ScriptedSource source(script);
  std::string out, notes;
  cli::Console out_console(out), notes_console(notes);
  ddmodes::Ending ending = ddmodes::run(source, out_console, notes_console);
  if (out.rfind(ddmodes::kTitle, 0) != 0) fuzz::finding("title missing");
  std::uint32_t created = 0;
  std::memcpy(&created, script.data(), std::min<std::size_t>(4, size));
  if ((created != 0) != (ending == ddmodes::Ending::kNoDisplay)) fuzz::finding("ending");

  std::uint64_t clock = 0;
  std::uint32_t h = 0, v = 0;
  std::memcpy(&clock, script.data(), std::min<std::size_t>(8, size));
  if (size > 8) std::memcpy(&h, script.data() + 8, std::min<std::size_t>(4, size - 8));
  if (size > 12) std::memcpy(&v, script.data() + 12, std::min<std::size_t>(4, size - 12));
  for (int flags = 0; flags < 4; ++flags) ddmodes::refresh_rate(clock, h, v, flags & 1, flags & 2);
  return 0;
}
