// Czech alphabetical order: the letters of the alphabet, marks and case as the later levels, and a
// total order over any bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/collation.h"

namespace rtl {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

struct Pair {
  const char *a;
  const char *b;
  int expected; // the sign of comparing a with b
};

// Checks each pair both ways, so that a comparison that answers the same whatever the order fails.
void ExpectOrder(std::initializer_list<Pair> pairs, bool caseInsensitive) {
  for (const auto &p : pairs) {
    EXPECT_EQ(Sign(CompareCzech(p.a, p.b, caseInsensitive)), p.expected)
        << '"' << p.a << "\" vs \"" << p.b << '"';
    EXPECT_EQ(Sign(CompareCzech(p.b, p.a, caseInsensitive)), -p.expected)
        << '"' << p.b << "\" vs \"" << p.a << '"';
  }
}

TEST(Collation, CaronLettersOfTheirOwn) {
  ExpectOrder(
      {
          {"c", "č", -1},
          {"č", "d", -1},
          {"cz", "ča", -1},
          {"Cihla", "Černý", -1},
          {"Černý", "Dvořák", -1},
          {"r", "ř", -1},
          {"ř", "s", -1},
          {"Rybář", "Řezníček", -1},
          {"s", "š", -1},
          {"š", "t", -1},
          {"z", "ž", -1},
          {"Zýka", "Žák", -1},
      },
      true);
}

TEST(Collation, ChIsOneLetterAfterH) {
  ExpectOrder(
      {
          {"h", "ch", -1},
          {"ch", "i", -1},
          {"Hrubý", "Chalupa", -1},
          {"Chalupa", "Ivan", -1},
          {"Czech", "Chalupa", -1}, // c, z before the letter ch
          {"Scott", "Schulz", -1},  // s, c before s, ch
          {"Chytil", "CHALUPA", 1}, // in capitals it is the same letter
          {"cHa", "hz", 1},
          {"čh", "či", -1}, // č and h do not join
      },
      true);
}

TEST(Collation, MarksDecideOnlyBetweenTheSameLetters) {
  ExpectOrder(
      {
          {"a", "á", -1},
          {"á", "b", -1},
          {"áa", "ab", -1}, // letters first: a mark early does not outweigh a later letter
          {"aá", "áa", -1}, // then the first mark from the start
          {"e", "é", -1},
          {"é", "ě", -1},
          {"u", "ú", -1},
          {"ú", "ů", -1},
          {"d", "ď", -1},
          {"t", "ť", -1},
          {"n", "ň", -1},
          {"Novak", "Novák", -1},
          {"Dvorak", "Dvořák", -1}, // ř is a letter, not a marked r
          {"Muller", "Müller", -1},
          {"Müller", "Mullerová", -1},
          {"Öz", "Pa", -1},
          {"Lucie", "Łukasz", -1},
          {"Łukasz", "Lutz", -1},
      },
      false);
}

TEST(Collation, SharpSIsDoubleS) {
  ExpectOrder(
      {
          {"Strausr", "Strauß", -1},
          {"Strauss", "Strauß", -1},
          {"Strauß", "Straust", -1},
          {"Grosse", "Großer", -1},
      },
      true);
}

TEST(Collation, LetterCase) {
  ExpectOrder(
      {
          {"novák", "Novák", -1},
          {"Novák", "NOVÁK", -1},
          {"aB", "Ab", -1}, // the first difference from the start decides
          {"ch", "Ch", -1},
          {"Ch", "CH", -1},
          {"Novak", "novák", -1},    // a mark outweighs case
          {"Novák", "nováková", -1}, // and a letter outweighs both
          {"ABC", "ABC", 0},
      },
      false);
  ExpectOrder(
      {
          {"ABC", "abc", 0},
          {"Novák", "NOVÁK", 0},
          {"ČERNÝ", "černý", 0},
          {"CHALUPA", "chalupa", 0},
          {"cHalupa", "Chalupa", 0},
          {"ŒUVRE", "œuvre", 0},
          {"Novak", "NOVÁK", -1},
          {"novák", "NOVÁKOVÁ", -1},
      },
      true);
}

TEST(Collation, BlanksPunctuationAndDigits) {
  ExpectOrder(
      {
          {"Novák", "Novák Jan", -1}, // a prefix first
          {"Nová Věra", "Novák Jan", -1},
          {"Novák Jan", "Nováková", -1},
          {"Novák-Svoboda", "Nováková", -1},
          {" ", "-", -1},
          {"-", "0", -1},
          {"0", "9", -1},
          {"10", "9", -1}, // digit by digit, not by number
          {"9", "a", -1},
          {"Byt 2", "Byt A", -1},
      },
      false);
}

TEST(Collation, BytesThatAreNotUtf8SortAfterLetters) {
  ExpectOrder(
      {
          {"ž", "\xFF", -1},
          {"\x80", "\xFF", -1},
          {"Novák", "Novák\xFF", -1},
          {"á", "\xC3", -1},                // cut sequence
          {"\xC3", "\xC3\xC3", -1},         // cut twice
          {"A", "\xC1\x81", -1},            // overlong A
          {"á", "\xE0\x83\xA1", -1},        // overlong á
          {"Ａ", "\xED\xA0\x80", -1},       // a surrogate is three stray bytes
          {"\x80", "\xF4\x90\x80\x80", -1}, // past U+10FFFF
          {"Ne\xC3", "Nf", -1},
      },
      false);
  // A view that ends inside a sequence must not be read past its end.
  EXPECT_EQ(CompareCzech(std::string_view("á").substr(0, 1), "\xC3", false), 0);
}

// Texts that must compare 0 ignoring case are grouped; every two texts of different groups, and
// with case every two different texts, must be ordered, and the order must hold together.
TEST(Collation, OrderIsTotalAndConsistent) {
  const std::vector<std::vector<std::string>> groups = {
      {""},
      {std::string(1, '\0')},
      {" "},
      {"1"},
      {"10"},
      {"a", "A"},
      {"á", "Á"},
      {"ä", "Ä"},
      {"ae"},
      {"æ", "Æ"},
      {"c"},
      {"ch", "Ch", "cH", "CH"},
      {"č", "Č"},
      {"i", "I"},
      {"ı"},
      {"İ"},
      {"ij"},
      {"ĳ", "Ĳ"},
      {"s", "S"},
      {"ſ"},
      {"ss", "SS", "sS", "Ss"},
      {"ß"},
      {"ð", "Ð"},
      {"đ", "Đ"},
      {"þ", "Þ"},
      {"×"},
      {"日"},
      {"本"},
      {"\x80"},
      {"\xFF"},
      {"\xC3"},
      {"\xC1\x81"},
      {"\xE0\x83\xA1"},
  };
  std::vector<std::string> texts;
  std::vector<size_t> groupOf;
  for (size_t g = 0; g < groups.size(); ++g)
    for (const auto &text : groups[g]) {
      texts.push_back(text);
      groupOf.push_back(g);
    }
  const size_t n = texts.size();
  for (const bool caseInsensitive : {false, true}) {
    std::vector<std::vector<int>> sign(n, std::vector<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j)
        sign[i][j] = Sign(CompareCzech(texts[i], texts[j], caseInsensitive));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        const bool equal = caseInsensitive ? groupOf[i] == groupOf[j] : i == j;
        EXPECT_EQ(sign[i][j] == 0, equal) << texts[i] << " vs " << texts[j];
        EXPECT_EQ(sign[i][j], -sign[j][i]) << texts[i] << " vs " << texts[j];
        for (size_t k = 0; k < n; ++k) {
          if (sign[i][j] <= 0 && sign[j][k] <= 0) {
            EXPECT_LE(sign[i][k], 0) << texts[i] << " <= " << texts[j] << " <= " << texts[k];
          }
        }
      }
  }
}

TEST(Collation, SortsSurnames) {
  const std::vector<std::string> expected = {
      "Adámek",    "Bartoš",  "Cihla", "Čermák", "Černý",     "Dvořák",   "Hájek",     "Horák",
      "Chalupa",   "Chytil",  "Kovář", "Novák",  "Novák Jan", "Nováková", "Procházka", "Řezníček",
      "Schovanec", "Svoboda", "Šimek", "Urban",  "Zeman",     "Žák",
  };
  std::vector<std::string> names = expected;
  std::sort(names.begin(), names.end()); // byte order puts Č, Ř, Š and Ž last and ch among c
  ASSERT_NE(names, expected);
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    return CompareCzech(a, b, true) < 0;
  });
  EXPECT_EQ(names, expected);
}

} // namespace
} // namespace rtl
