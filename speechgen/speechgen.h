// speechgen: asks how many sentences to compose and prints a random speech
// built from a fixed table of four columns of ten Slovak phrases. The
// random source and the answer's characters come in as parameters so the
// dialogue is testable without a terminal or a clock.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/console.h"

namespace speechgen {

inline constexpr int kColumns = 4;
inline constexpr int kPhrasesPerColumn = 10;
inline constexpr int kMaxSentences = 20;

using Column = std::array<std::string_view, kPhrasesPerColumn>;
extern const std::array<Column, kColumns> kPhrases;

/// The four opening texts and the prompt, as printed before the answer.
inline constexpr std::string_view kGreeting =
    "Trevik: Generator diskusnych prispevkov, verzia 2.0\n\n"
    " *** AHOJ ***\n"
    "Som recnik svetoveho formatu ktoremu niet paru.\n"
    "Mojou ulohou je vymysliet ti nejaky prejav.\n"
    "Kolko viet chces mat v prejave ? [najviac 20] >";

/// Yields the answer's characters one at a time, -1 at the end of input.
using CharSource = std::function<int()>;
/// Yields non-negative pseudo-random values.
using RandomSource = std::function<int()>;

/// Reads one decimal integer the way the dialogue does: leading white space
/// skipped, an optional sign, then digits. Nothing when no digit comes.
/// Values beyond the range of long saturate (they are out of bounds anyway).
std::optional<long> read_count(const CharSource& next);

/// The count a speech gets: 0..20 stand; any other answer, including one
/// that is not a number or never came, gives a single sentence.
int bound_count(std::optional<long> answer);

/// "Vymyslam prejav s jednou vetou.\n" or "Vymyslam prejav s %d vetami.\n",
/// followed by the empty line.
std::string announcement(int count);

/// One sentence: the column indices are drawn 4, 3, 2, 1 and printed 1..4.
std::string sentence(const RandomSource& random);

/// The whole dialogue to `out`, each piece as it is due: greeting and
/// prompt, the answer, the announcement and the sentences. The prompt is
/// written before the first character of the answer is asked for; `random`
/// is first called after the announcement. Every answer makes a speech, so
/// the run cannot fail.
void run(cli::Console& out, const CharSource& answer, const RandomSource& random);

}  // namespace speechgen
