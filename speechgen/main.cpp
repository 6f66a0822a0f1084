// speechgen: the speech generator's dialogue on the console.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cli/console.h"
#include "cli/run.h"
#include "speechgen/speechgen.h"

int main() {
  return cli::run_main([] {
    cli::Console &out = cli::out();
    out.write(speechgen::kGreeting);
    out.flush();  // the prompt must show before the program waits

    int count = speechgen::bound_count(speechgen::read_count([] { return std::getchar(); }));
    out.write(speechgen::announcement(count));

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    speechgen::RandomSource random = [] { return std::rand(); };
    for (int i = 0; i < count; ++i) out.write(speechgen::sentence(random));
    return 0;
  });
}
