#include "platform/rtl/collation.h"

#include <cstdint>

namespace rtl {

namespace {

// A text becomes a sequence of elements, mostly one per character, each weighed at three levels:
// the letter of the alphabet, the mark on it and the letter case. The weights tell apart every two
// characters that differ in more than case, so texts that weigh the same at all three levels are
// the same bytes, and the order is total without a final comparison of bytes.
struct Element {
  uint32_t primary;
  uint8_t secondary;
  uint8_t tertiary;
};

// Primary weights: ASCII blanks, punctuation and control characters by byte value, then digits,
// then letters, then every other character by code point, then bytes that are not UTF-8.
constexpr uint32_t DigitWeights = 0x80;
constexpr uint32_t LetterWeights = 0x100;
constexpr uint32_t OtherWeights = 0x200;
constexpr uint32_t StrayByteWeights = OtherWeights + 0x110000;

// How the table below writes each mark, in the order the marks sort after a bare letter: acute,
// caron and ring as Czech orders them (e é ě, u ú ů), then grave, circumflex, tilde, diaeresis,
// double acute, macron, breve, ogonek, cedilla, dot above, stroke and any other variant. A ligature
// sorts after them all, so "ss" comes before "ß".
constexpr std::string_view Marks = "'<0`^~:=-(;,./*";
constexpr uint8_t LigatureMark = Marks.size() + 1;

// The Latin letters U+00C0..U+017F, two characters and a space each: the base letter in its own
// case and its mark, or the two letters of a ligature (þ counts as one for th), or "##" for a
// character that is not a letter.
constexpr char32_t FirstLatin = 0xC0;
constexpr std::string_view LatinLetters =
    // À  Á  Â  Ã  Ä  Å  Æ  Ç  È  É  Ê  Ë  Ì  Í  Î  Ï
    "A` A' A^ A~ A: A0 AE C, E` E' E^ E: I` I' I^ I: "
    // Ð  Ñ  Ò  Ó  Ô  Õ  Ö  ×  Ø  Ù  Ú  Û  Ü  Ý  Þ  ß
    "D* N~ O` O' O^ O~ O: ## O/ U` U' U^ U: Y' TH ss "
    // à  á  â  ã  ä  å  æ  ç  è  é  ê  ë  ì  í  î  ï
    "a` a' a^ a~ a: a0 ae c, e` e' e^ e: i` i' i^ i: "
    // ð  ñ  ò  ó  ô  õ  ö  ÷  ø  ù  ú  û  ü  ý  þ  ÿ
    "d* n~ o` o' o^ o~ o: ## o/ u` u' u^ u: y' th y: "
    // Ā  ā  Ă  ă  Ą  ą  Ć  ć  Ĉ  ĉ  Ċ  ċ  Č  č  Ď  ď
    "A- a- A( a( A; a; C' c' C^ c^ C. c. C< c< D< d< "
    // Đ  đ  Ē  ē  Ĕ  ĕ  Ė  ė  Ę  ę  Ě  ě  Ĝ  ĝ  Ğ  ğ
    "D/ d/ E- e- E( e( E. e. E; e; E< e< G^ g^ G( g( "
    // Ġ  ġ  Ģ  ģ  Ĥ  ĥ  Ħ  ħ  Ĩ  ĩ  Ī  ī  Ĭ  ĭ  Į  į
    "G. g. G, g, H^ h^ H/ h/ I~ i~ I- i- I( i( I; i; "
    // İ  ı  Ĳ  ĳ  Ĵ  ĵ  Ķ  ķ  ĸ  Ĺ  ĺ  Ļ  ļ  Ľ  ľ  Ŀ
    "I. i* IJ ij J^ j^ K, k, ## L' l' L, l, L< l< L* "
    // ŀ  Ł  ł  Ń  ń  Ņ  ņ  Ň  ň  ŉ  Ŋ  ŋ  Ō  ō  Ŏ  ŏ
    "l* L/ l/ N' n' N, n, N< n< ## N* n* O- o- O( o( "
    // Ő  ő  Œ  œ  Ŕ  ŕ  Ŗ  ŗ  Ř  ř  Ś  ś  Ŝ  ŝ  Ş  ş
    "O= o= OE oe R' r' R, r, R< r< S' s' S^ s^ S, s, "
    // Š  š  Ţ  ţ  Ť  ť  Ŧ  ŧ  Ũ  ũ  Ū  ū  Ŭ  ŭ  Ů  ů
    "S< s< T, t, T< t< T/ t/ U~ u~ U- u- U( u( U0 u0 "
    // Ű  ű  Ų  ų  Ŵ  ŵ  Ŷ  ŷ  Ÿ  Ź  ź  Ż  ż  Ž  ž  ſ
    "U= u= U; u; W^ w^ Y^ y^ Y: Z' z' Z. z. Z< z< s* ";
constexpr char32_t EndOfLatin = FirstLatin + LatinLetters.size() / 3;
static_assert(EndOfLatin == 0x180);

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }

// Each ASCII letter gets two weights: its own and, with following, that of the letter that Czech
// puts right after it: č after c, "ch" after h, ř after r, š after s and ž after z.
uint32_t LetterWeight(char lower, bool following) {
  return LetterWeights + 2 * (lower - 'a') + (following ? 1 : 0);
}

// A letter given in its own case, with its mark written as in the table (' ' for none).
Element LetterElement(char letter, char mark) {
  const char lower = ToLower(letter);
  const bool caronLetter =
      mark == '<' && (lower == 'c' || lower == 'r' || lower == 's' || lower == 'z');
  const uint8_t secondary = mark == ' ' ? 0 : static_cast<uint8_t>(Marks.find(mark) + 1);
  return {LetterWeight(lower, caronLetter), secondary, IsUpper(letter)};
}

// Decodes the UTF-8 sequence at text[pos], advancing pos past it. Overlong forms, surrogates, code
// points past U+10FFFF and cut sequences are refused, so that no two byte strings decode alike.
bool DecodeUtf8(std::string_view text, size_t &pos, char32_t &cp) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length;
  char32_t least;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 1, least = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 2, least = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 3, least = 0x10000, cp = lead & 0x07;
  } else {
    return false;
  }
  if (text.size() - pos <= length)
    return false;
  for (size_t k = 1; k <= length; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0) != 0x80)
      return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return false;
  pos += length + 1;
  return true;
}

// The elements of a text, taken one at a time so that comparing needs no memory of its own.
class Elements {
public:
  explicit Elements(std::string_view text) : text_(text) {}

  // The next element, or false at the end of the text.
  bool Next(Element &element) {
    if (hasPending_) {
      hasPending_ = false;
      element = pending_;
      return true;
    }
    if (pos_ == text_.size())
      return false;
    const char c = text_[pos_];
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos_;
      element = AsciiElement(c);
      return true;
    }
    char32_t cp;
    if (!DecodeUtf8(text_, pos_, cp)) {
      element = {StrayByteWeights + static_cast<unsigned char>(text_[pos_++]), 0, 0};
      return true;
    }
    const std::string_view entry =
        cp >= FirstLatin && cp < EndOfLatin ? LatinLetters.substr((cp - FirstLatin) * 3, 2) : "##";
    if (entry == "##") {
      element = {OtherWeights + cp, 0, 0};
      return true;
    }
    if (!IsLetter(entry[1])) {
      element = LetterElement(entry[0], entry[1]);
      return true;
    }
    // A ligature is its two letters, each marked so that it sorts after the letters written out.
    element = LetterElement(entry[0], ' ');
    pending_ = LetterElement(entry[1], ' ');
    element.secondary = pending_.secondary = LigatureMark;
    hasPending_ = true;
    return true;
  }

private:
  Element AsciiElement(char c) {
    if (c >= '0' && c <= '9')
      return {DigitWeights + (c - '0'), 0, 0};
    if (!IsLetter(c))
      return {static_cast<uint32_t>(c), 0, 0};
    if (ToLower(c) == 'c' && pos_ < text_.size() && ToLower(text_[pos_]) == 'h') {
      // "ch" is one letter; its four spellings sort ch, cH, Ch, CH.
      const char h = text_[pos_++];
      return {LetterWeight('h', true), 0, static_cast<uint8_t>(2 * IsUpper(c) + IsUpper(h))};
    }
    return LetterElement(c, ' ');
  }

  std::string_view text_;
  size_t pos_ = 0;
  Element pending_{};
  bool hasPending_ = false;
};

template <typename T> int Sign(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

// One pass decides all levels: while the letters agree, the first difference in marks and the
// first in case are remembered, and they decide only when the letters agree to the end.
int CompareCzech(std::string_view a, std::string_view b, bool caseInsensitive) {
  Elements left(a), right(b);
  int marks = 0, letterCase = 0;
  for (;;) {
    Element x, y;
    const bool hasX = left.Next(x), hasY = right.Next(y);
    if (!hasX || !hasY) {
      if (hasX != hasY)
        return hasX ? 1 : -1;
      if (marks != 0 || caseInsensitive)
        return marks;
      return letterCase;
    }
    if (x.primary != y.primary)
      return Sign(x.primary, y.primary);
    if (marks == 0)
      marks = Sign(x.secondary, y.secondary);
    if (letterCase == 0)
      letterCase = Sign(x.tertiary, y.tertiary);
  }
}

} // namespace rtl
