// What the five dump tools and b16load share: the command line, the texts
// they print, and the run that opens the two files and streams one through
// a digit formatter or the loader into the other. The library only reports
// what happened; family_main.h turns that into messages and exit statuses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pair.h"

namespace dumps {

enum class Tool { kB16Dump, kB10Dump, kB2Dump, kS10Dump, kW16Dump, kB16Load };

/// The lines that tell the tools apart on the console.
struct ToolTexts {
  std::string_view title;     // first title line, begins with an empty line
  std::string_view subtitle;  // second title line
  std::string_view usage;
  std::string_view file1_line;
  std::string_view file2_line;
};

// s10dump's first title line reads b10dump; it stays as users know it.
inline constexpr ToolTexts kB16DumpTexts = {
    "\nTrevik soft: b16dump prevadac", "Kazdy bajt rozpise do dvoch hexa cislic",
    "Pouzitie: b16dump file1 file2", "file1 = zdrojovy binarny sibor",
    "file2 = cielovy hexadeximalny vypis"};
inline constexpr ToolTexts kB10DumpTexts = {
    "\nTrevik soft: b10dump prevadac", "Kazdy bajt rozpise do desiatkovych cislic",
    "Pouzitie: b10dump file1 file2", "file1 = zdrojovy binarny sibor",
    "file2 = cielovy desiatkovy vypis"};
inline constexpr ToolTexts kB2DumpTexts = {
    "\nTrevik soft: b2dump prevadac", "Kazdy bajt rozpise do osmich binarnych cislic",
    "Pouzitie: b2dump file1 file2", "file1 = zdrojovy subor", "file2 = cielovy binarny vypis"};
inline constexpr ToolTexts kS10DumpTexts = {
    "\nTrevik soft: b10dump prevadac", "Kazdy bajt vypise ako znamiekove cislo",
    "Pouzitie: s10dump file1 file2", "file1 = zdrojovy binarny sibor",
    "file2 = cielovy znamienkovy vypis"};
inline constexpr ToolTexts kW16DumpTexts = {
    "\nTrevik soft: w16dump prevadac", "Kazdy word rozpise do hexadecimalnych cislic",
    "Pouzitie: w16dump file1 file2", "file1 = zdrojovy binarny sibor",
    "file2 = cielovy hexadeximalny vypis"};
inline constexpr ToolTexts kB16LoadTexts = {
    "\nTrevik soft: b16load prevadac", "Kazde dve hexa cislice spocita do bajtu",
    "Pouzitie: b16load file1 file2", "file1 = zdrojovy hexaxdecinalny vypis",
    "file2 = cielovy binarny subor z vypisu"};

// printf formats; every "\n" reaches the console as CR LF.
inline constexpr char kSummary[] = "\nZdrojovy text: %s  Cielovy text: %s\n";
inline constexpr char kCannotOpen[] = "Nemozem otvorit %s\n";
inline constexpr char kWriteFailed[] = "Chyba pri zapise %s\n";
// Creating file2 would truncate file1 before a byte of it is read.
inline constexpr char kSameFile[] = "Zdrojovy a cielovy subor je ten isty: %s\n";

const ToolTexts& texts_of(Tool tool);

struct Settings {
  std::string input;   // file1
  std::string output;  // file2
};

/// Fills `settings` from the arguments after the program name; false when
/// there are not exactly two.
bool parse_args(const std::vector<std::string>& args, Settings* settings);

/// Which step failed: opening file1, refusing or creating file2, reading
/// or writing.
using Failure = cli::CopyFailure;
using Outcome = cli::CopyOutcome;

/// Input bytes per read. The text of one block is written in one piece,
/// up to 11 times this size for b2dump.
inline constexpr std::size_t kInputBlock = 1 << 17;

/// Opens file1, then creates file2 and converts all of file1 into it.
Outcome convert_files(Tool tool, const Settings& settings, std::size_t block = kInputBlock);

}  // namespace dumps
