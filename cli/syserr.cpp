/*
 * system_message builds "prefix: <strerror text>"; each print_system_error overload adds a line
 * end and writes it, the short one to err(), while print_system_text writes the strerror text
 * alone to err().
 */
#include "cli/syserr.h"

#include <cstring>
#include <string>

#include "cli/console.h"

namespace cli {

std::string system_message(std::string_view prefix, int error) {
  std::string text(prefix);
  text += ": ";
  text += std::strerror(error);
  return text;
}

void print_system_error(std::string_view prefix, int error) {
  print_system_error(err(), prefix, error);
}

void print_system_error(Console& console, std::string_view prefix, int error) {
  console.write(system_message(prefix, error) + '\n');
}

void print_system_text(int error) {
  std::string line = std::strerror(error);
  line += '\n';
  err().write(line);
}

}  // namespace cli
