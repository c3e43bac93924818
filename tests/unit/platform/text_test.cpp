// Code pages, diacritics, splitting, trimming and text files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/textfile.h"
#include "support/tempfile.h"

namespace rtl {
namespace {

// Code page 1250 stores one byte per character, so the 38 characters of the sentence take 38
// bytes. Checking the byte for ř shows that the letter is mapped, not replaced.
TEST(CodePage, Cp1250RoundTrip) {
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  const std::string bytes = Utf8ToCp1250(czech);
  EXPECT_EQ(bytes.size(), 38u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xF8); // ř
  EXPECT_EQ(Cp1250ToUtf8(bytes), czech);
}

// Each character the code page lacks becomes one "?", whatever its UTF-8 length. A cut sequence
// gives one "?", and each stray byte gives its own. Decoding a byte unassigned in 1250 also gives
// "?". For Utf16ToUtf8, the flag picks the byte order: true reads high byte first, false low byte
// first.
TEST(CodePage, WhatTheTargetLacksBecomesAQuestionMark) {
  EXPECT_EQ(Utf8ToCp1250("a€b"), "a\x80"
                                 "b");
  EXPECT_EQ(Utf8ToCp1250("a日本b"), "a??b");
  EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a?");        // cut sequence
  EXPECT_EQ(Utf8ToCp1250("a\xFF\xFEz"), "a??z"); // stray bytes
  EXPECT_EQ(Cp1250ToUtf8("a\x98z"), "a?z");      // unassigned in code page 1250
  EXPECT_EQ(Utf16ToUtf8(std::string("\x00\x41\x01\x59", 4), true), "Ař");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x41\x00\x59\x01", 4), false), "Ař");
}

// A "?" already in the text does not count against fitting; only substitutions do. Empty text
// fits.
TEST(CodePage, FitsCp1250OnlyWhenNoQuestionMarkWouldStandIn) {
  const struct {
    const char *text;
    bool fits;
  } cases[] = {
      {"", true},        {"Příliš žluťoučký kůň", true},
      {"a€b?", true},    {"ab😀", false},
      {"a日本b", false}, {"a\xC3", false},
      {"a\xFFz", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FitsCp1250(c.text), c.fits) << c.text;
}

// Czech letters and also ü and ä lose their marks, while ö, ß and € are kept unchanged. A
// character outside the code page, such as 日, becomes "?".
TEST(Diacritics, CzechLettersLoseTheirMarks) {
  const struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {"Příliš žluťoučký kůň", "Prilis zlutoucky kun"},
      {"ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ", "ACDEEINORSTUUYZ"},
      {"áčďéěíňóřšťúůýž üä", "acdeeinorstuuyz ua"},
      {"po út st čt pá so ne", "po ut st ct pa so ne"},
      {"öß€", "öß€"},
      {"日", "?"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RemoveCzechDiacritics(c.text), c.expected) << c.text;
}

// Blanks and every control character below the space are cut from both ends. The bytes of a
// multibyte letter are kept.
TEST(Trim, BlanksAndControlCharacters) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("\x01\x1F"), "");
  EXPECT_EQ(Trim("ž"), "ž");
}

// Each delimiter ends an item, so n delimiters give n+1 items: ";" gives two empty ones. Empty
// text gives no items at all, and items keep their blanks.
TEST(SplitDelimited, EmptyItemsCount) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {";", {"", ""}},
      {"a;;b;", {"a", "", "b", ""}},
      {" x = y ;z", {" x = y ", "z"}},
  };
  for (const auto &[text, items] : cases)
    EXPECT_EQ(rtl::SplitDelimited(text, ';'), items) << text;
}

// Length and Left count characters, not bytes. A count beyond the length returns the whole text,
// and zero returns nothing.
TEST(Utf8, LengthAndLeftCountCharacters) {
  EXPECT_EQ(rtl::Utf8Length("Žluťoučký"), 9u);
  EXPECT_EQ(rtl::Utf8Left("Žluťoučký", 4), "Žluť");
  EXPECT_EQ(rtl::Utf8Left("ab", 5), "ab");
  EXPECT_EQ(rtl::Utf8Left("ab", 0), "");
}

// Each byte that is no part of a valid character becomes U+FFFD, so that nothing is dropped: a
// name typed with a stray byte never turns into another valid name.
TEST(Utf8, EachByteOfNoValidCharacterBecomesAReplacementCharacter) {
  const struct {
    const char *what;
    std::string text, valid;
  } cases[] = {
      {"valid as it is", "Žluť😀a", "Žluť😀a"},
      {"a continuation byte alone", "adm\x80in", "adm\uFFFDin"},
      {"continuation bytes only", "\x80\xBF\x80", "\uFFFD\uFFFD\uFFFD"},
      {"a lead byte without its continuation",
       "a\xC5"
       "b",
       "a\uFFFDb"},
      {"a sequence cut short at the end", "a\xE2\x82", "a\uFFFD\uFFFD"},
      {"an overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"an overlong of three bytes", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
      {"an overlong of four bytes", "\xF0\x80\x80\xAF", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes that start nothing", "\xF8\xFF", "\uFFFD\uFFFD"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rtl::ValidUtf8(c.text), c.valid) << c.what;
}

// Only capitals with a small letter in the code page are lowered; ß, ×, ÷, € and characters
// outside the code page pass unchanged.
TEST(AnsiLowerCase, LettersOfTheCodePageOnly) {
  const std::pair<const char *, const char *> cases[] = {
      {"ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY", "žluťoučký kůň úpěl ďábelské ódy"},
      {"ŘÍJEN Ľudo Ĺ Ő Ÿ Ź", "říjen ľudo ĺ ő ÿ ź"}, // Ÿ's small letter is in Latin-1
      {"Mixed 123 <B>&\"", "mixed 123 <b>&\""},
      {"ß × ÷ € 😀", "ß × ÷ € 😀"},
      {"", ""},
  };
  for (const auto &[text, lower] : cases)
    EXPECT_EQ(AnsiLowerCase(text), lower) << text;
}

// CR LF, LF and CR each end a line. A final break adds no empty line, but an empty line between
// others is kept. A UTF-8 byte-order mark is dropped. Bytes that are not valid UTF-8 are read as a
// single-byte code page, so \xE1 gives á. A little-endian UTF-16 mark switches to UTF-16. An empty
// file yields no lines.
TEST(TextFile, EncodingsAndLineBreaks) {
  // Each call writes the bytes to a temporary file of its own and loads it while that file still
  // exists.
  auto Load = [](const std::string &bytes) {
    return LoadTextLines(testsupport::TempFile(bytes).path());
  };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Load("a=1\r\nb=2\nc=3\rd"), (Lines{"a=1", "b=2", "c=3", "d"}));
  EXPECT_EQ(Load("x\n\ny\n"), (Lines{"x", "", "y"}));
  EXPECT_EQ(Load("\xEF\xBB\xBFsvátek\n"), (Lines{"svátek"}));
  EXPECT_EQ(Load("sv\xE1tek"), (Lines{"svátek"}));
  EXPECT_EQ(Load(std::string("\xFF\xFEs\x00\xE1\x00\n\x00t\x00", 10)), (Lines{"sá", "t"}));
  EXPECT_EQ(Load(""), Lines{});
}

// The message quotes the path and then adds the system's reason.
TEST(TextFile, MissingFileRaises) {
  try {
    LoadTextLines("/nonexistent/czech.isl");
    FAIL();
  } catch (const EFOpenError &e) {
    EXPECT_STREQ(e.what(),
                 "Cannot open file \"/nonexistent/czech.isl\". No such file or directory");
  }
}

} // namespace
} // namespace rtl
