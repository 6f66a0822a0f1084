// speechgen: the speech generator's dialogue on the console.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "cli/args.h"
#include "cli/console.h"
#include "cli/ordered.h"
#include "cli/run.h"
#include "cli/status.h"
#include "cli/stream.h"
#include "speechgen/speechgen.h"

namespace {

// The generator takes no arguments: it asks how many sentences to make.
constexpr std::string_view kUsage =
    "Usage: speechgen\n"
    "Asks for the number of sentences, then composes a speech of them.\n";

}  // namespace

int main(int argc, char** argv) {
  return cli::run_main([&] {
    if (cli::answer_about(cli::arguments(argc, argv), {"speechgen", kUsage}))
      return cli::kStatusSuccess;
    // Reading shows the console first, so the prompt is there before the
    // program waits for the answer.
    cli::Reader answer = cli::ordered_reader(STDIN_FILENO, cli::Mode::kBinary, 4096);
    // Seeded at the first draw, once the answer is in: the clock then says
    // when the speech was made, not when the question was asked.
    bool seeded = false;
    speechgen::run(
        cli::out(), [&answer] { return answer.get(); },
        [&seeded] {
          if (!seeded) std::srand(static_cast<unsigned>(std::time(nullptr)));
          seeded = true;
          return std::rand();
        });
    return cli::kStatusSuccess;
  });
}
