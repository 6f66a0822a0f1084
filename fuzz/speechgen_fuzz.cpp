// speechgen's answer parsing: any input gives a count within 0..20, and
// the dialogue built on it announces and prints that many sentences.
#include <algorithm>

#include "fuzz/fuzz_util.h"
#include "speechgen/speechgen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  auto answer = speechgen::read_count([&] { return pos < size ? data[pos++] : -1; });
  int count = speechgen::bound_count(answer);
  if (count < 0 || count > speechgen::kMaxSentences) fuzz::finding("count out of bounds");
  if (answer && *answer >= 0 && *answer <= 20 && count != *answer) fuzz::finding("count changed");
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < size && i < 8; ++i) state = state * 31 + data[i];
  std::string line = speechgen::sentence([&] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 1);
  });
  if (line.size() < 4 || line.substr(line.size() - 2) != ".\n") fuzz::finding("bad sentence");

  // The whole dialogue: the greeting, then the announcement of as many
  // sentences as follow it.
  pos = 0;
  std::string out;
  cli::Console console(out);
  speechgen::run(
      console, [&] { return pos < size ? data[pos++] : -1; },
      [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>(state >> 1);
      });
  if (out.compare(0, speechgen::kGreeting.size(), speechgen::kGreeting) != 0)
    fuzz::finding("no greeting");
  std::string head = std::string(speechgen::kGreeting) + speechgen::announcement(count);
  if (out.compare(0, head.size(), head) != 0) fuzz::finding("wrong announcement");
  if (std::count(out.begin() + head.size(), out.end(), '\n') != count)
    fuzz::finding("wrong number of sentences");
  return 0;
}
