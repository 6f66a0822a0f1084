/*
 * Holds the phrase table and the steps of the dialogue that run strings together. It reads the
 * answer character by character into a saturating long, bounds it to a sentence count, prints the
 * announcement, and then builds each sentence from four random draws. Characters and random values
 * arrive through callables, so run controls when each is first asked for.
 */
#include "speechgen/speechgen.h"

#include <climits>

namespace speechgen {

const std::array<Column, kColumns> kPhrases = {{
    {"Na druhej strane", "Rovnako tak", "Nesmieme vsak zabudat, ze", "Tymto sposobom",
     "Kazdodenna prax nam potvrdzuje, ze", "Zavaznost tychto problemov je natolko zrejma, ze",
     "Pestre a bohate skusenosti a v neposlednom rade", "Poslanie organizacie, hlavne potom",
     "Ideove uvahy najvyssieho stupna a rovnako", "Musime si vsak uvedomit, ze"},
    {"realizacia vytycenych planovanych uloh", "ramec a miesto vychovy kadrov",
     "stabilny kvantitativny vzrast a sfera nasej aktivity", "vytvorena struktura organizacie",
     "novy model organizacnej cinnosti", "dalsi rozvoj roznych foriem cinnosti",
     "stale informacno - propagandisticke zabezpecenie nasej prace", "upevnenie a rozvoj struktur",
     "konzultacia so sirokym aktivom", "pociatok kazdodennej prace na poli formovania pozicie"},
    {"hra zavaznu ulohu pri vytvarani", "vyzaduje od nas analyzy",
     "vyzaduje najdenie a jednoznacne upresnenie", "napomaha priprave a realizacii",
     "zabezpecuje sirokemu okruhu specialistov ucast pri tvorbe",
     "umoznuje splnit vyznamne ulohy na rozpracovanie", "v znacnej miere podmienuje vytvorenie",
     "umoznuje zhodnotit vyznam", "predstavuje pozoruhodny experiment previerky",
     "vyvolava proces zavadzania a modernizacie"},
    {"existujucich financnych a administrativnych podmienok", "dalsich smerov rozvoja",
     "systemov masovej ucasti", "pozicii jednotlivych ucastnikov k zadanym uloham",
     "novych navrhov", "smerov progresivneho rozvoja",
     "systemov vychovy kadrov zodpovedajucich aktualnym uloham",
     "zodpovedajucich podmienok aktivizacie", "modelu rozvoja", "foriem posobenia"},
}};

namespace {

// Space plus tab through carriage return, the six characters that isspace accepts in the C locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// Stops at the first non-digit, which it has already taken from the source. An end of input (-1)
// is neither space nor digit, so empty input gives nothing.
std::optional<long> read_count(const CharSource& next) {
  int c = next();
  while (is_space(c)) c = next();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = next();
  }
  // A sign followed by anything but a digit, as in "- 4", is not a number.
  if (!is_digit(c)) return std::nullopt;
  long value = 0;
  for (; is_digit(c); c = next()) {
    int digit = c - '0';
    // Once the value would pass LONG_MAX it becomes LONG_MAX, and every further digit keeps it
    // there. Because negation of LONG_MAX cannot overflow, a long negative answer ends as
    // -LONG_MAX.
    value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
  }
  return negative ? -value : value;
}

int bound_count(std::optional<long> answer) {
  // Any missing or out-of-range answer falls back to one sentence rather than failing.
  if (!answer || *answer < 0 || *answer > kMaxSentences) return 1;
  return static_cast<int>(*answer);
}

std::string announcement(int count) {
  std::string line = "Vymyslam prejav s ";
  line += count == 1 ? "jednou vetou." : std::to_string(count) + " vetami.";
  line += "\n\n";
  return line;
}

std::string sentence(const RandomSource& random) {
  std::array<int, kColumns> index{};
  // Column 3 is drawn first and column 0 last. Each value is reduced modulo 10, which for the
  // non-negative values the source gives is a phrase index 0..9.
  for (int column = kColumns - 1; column >= 0; --column)
    index[column] = random() % kPhrasesPerColumn;
  std::string line;
  for (int column = 0; column < kColumns; ++column) {
    if (column) line += ' ';
    line += kPhrases[column][index[column]];
  }
  line += ".\n";
  return line;
}

void run(cli::Console& out, const CharSource& answer, const RandomSource& random) {
  out.write(kGreeting);
  // The greeting is written before the first character is read, and random is not called until the
  // announcement is out.
  int count = bound_count(read_count(answer));
  out.write(announcement(count));
  for (int i = 0; i < count; ++i) out.write(sentence(random));
}

}  // namespace speechgen
