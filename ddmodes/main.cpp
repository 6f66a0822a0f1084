// ddmodes: lists the X display's modes on the console.
#include "cli/console.h"
#include "ddmodes/modes.h"
#include "ddmodes/modes_x11.h"

int main() {
  auto source = ddmodes::make_x11_source();
  int status = ddmodes::run(*source, [](std::string_view text) { cli::out().write(text); });
  return cli::out().flush() ? status : 1;
}
