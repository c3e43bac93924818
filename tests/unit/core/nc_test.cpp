// Tests of the terminal link's byte-level conversions: known CRC vectors, the clock and record
// time layouts, the year rebuilt at every position of the four-year cycle, and the handling of
// malformed input from a terminal or a text field.
#include "core/nc.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/exceptions.h"

namespace core {
namespace {

// A clock standing in the middle of the given year.
rtl::Clock ClockIn(int year) {
  // Midday on 15 June, well inside the year, so a year rebuilt from two stored bits is judged
  // against this year alone.
  return [year] { return rtl::EncodeDate(year, 6, 15) + 0.5; };
}

rtl::TDateTime At(int year, int month, int day, int hour, int min, int sec) {
  return rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, min, sec, 0);
}

// Each nibble counts as a digit even above 9, high times ten plus low: $1A is 1*10+10 = 20, and
// $FF is 15*10+15 = 165.
TEST(BCDToByte, TakesNibblesAsTheyStand) {
  const struct {
    uint8_t bcd, value;
  } cases[] = {{0x00, 0}, {0x09, 9}, {0x10, 10}, {0x59, 59}, {0x99, 99}, {0x1A, 20}, {0xFF, 165}};
  for (const auto &c : cases)
    EXPECT_EQ(BCDToByte(c.bcd), c.value) << std::hex << int(c.bcd);
}

// Times and their clock bytes; every year mod 4 and a weekday in the top bits.
const struct ClockCase {
  // Fields in order: year, month, weekday, day, hour, minute, second, millisecond.
  TSystemTime st;
  // BCD seconds, minutes and hours, then the day with year mod 4 in bits 6-7, then the month with
  // the weekday in bits 5-7. For 31.12.2017, a Sunday (0), the day is $31 | 1<<6 = $71 and the
  // month $12 | 0<<5 = $12. For 29.2.2020, weekday 6, the month is $02 | 6<<5 = $C2.
  uint8_t bytes[5];
} ClockCases[] = {
    {{2017, 12, 0, 31, 23, 59, 58, 0}, {0x58, 0x59, 0x23, 0x71, 0x12}},
    {{2020, 2, 6, 29, 0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x29, 0xC2}},
    {{2019, 10, 4, 10, 10, 10, 10, 999}, {0x10, 0x10, 0x10, 0xD0, 0x90}},
    {{2018, 3, 3, 7, 9, 5, 7, 0}, {0x07, 0x05, 0x09, 0x87, 0x63}},
};

// The 999 ms of the third case leave no trace in the bytes.
TEST(SystemTimeTo5Bytes, PacksBCDWithYearAndWeekday) {
  for (const auto &c : ClockCases) {
    uint8_t out[5];
    SystemTimeTo5Bytes(c.st, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(c.bytes, c.bytes + 5))
        << c.st.wDay << "." << c.st.wMonth << "." << c.st.wYear;
  }
}

// With the clock in the stored year, the decoder returns the packed time exactly and ignores the
// weekday bits.
TEST(TimeIn5BytesToDateTime, DecodesWhatTheClockWasSetTo) {
  for (const auto &c : ClockCases) {
    const TSystemTime &st = c.st;
    EXPECT_DOUBLE_EQ(TimeIn5BytesToDateTime(c.bytes, ClockIn(st.wYear)),
                     At(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond))
        << st.wDay << "." << st.wMonth << "." << st.wYear;
  }
}

// A field outside its range gives 0 rather than an error. Seconds $5A count as 5*10+10 = 60, while
// hour 24 still passes this check, as the next test shows.
TEST(TimeIn5BytesToDateTime, FieldOutOfRangeGivesZero) {
  const struct {
    const char *what;
    uint8_t bytes[5];
  } cases[] = {
      {"month 0", {0x00, 0x00, 0x12, 0x15, 0x00}},
      {"month 13", {0x00, 0x00, 0x12, 0x15, 0x13}},
      {"day 0 with year bits", {0x00, 0x00, 0x12, 0xC0, 0x03}},
      {"day 32", {0x00, 0x00, 0x12, 0x32, 0x03}},
      {"hours 25", {0x00, 0x00, 0x25, 0x15, 0x03}},
      {"minutes 60", {0x00, 0x60, 0x12, 0x15, 0x03}},
      {"seconds $5A read as 60", {0x5A, 0x00, 0x12, 0x15, 0x03}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TimeIn5BytesToDateTime(c.bytes, ClockIn(2018)), 0) << c.what;
}

TEST(TimeIn5BytesToDateTime, IgnoresWeekdayAndTakesOversizedNibbles) {
  const uint8_t bytes[5] = {0x1A, 0x00, 0x12, 0x15, 0xE3}; // seconds $1A = 20, weekday bits 7
  // Day $15 has year bits 0, which with the clock in 2016 means 2016. Month $E3 is March with
  // weekday bits 7.
  EXPECT_DOUBLE_EQ(TimeIn5BytesToDateTime(bytes, ClockIn(2016)), At(2016, 3, 15, 12, 0, 20));
}

// Values inside the per-field ranges that make no real date or time raise EConvertError with the
// encoding's message. $B1 is day 31 with year bits 2 (2018) in April, and $A9 is day 29 of
// February 2018, which is no leap year.
TEST(TimeIn5BytesToDateTime, InRangeButInvalidRaises) {
  const struct {
    const char *what;
    uint8_t bytes[5];
    const char *message;
  } cases[] = {
      {"31 April", {0x00, 0x00, 0x12, 0xB1, 0x04}, "Invalid argument to date encode"},
      {"29 February 2018", {0x00, 0x00, 0x12, 0xA9, 0x02}, "Invalid argument to date encode"},
      {"hour 24", {0x00, 0x00, 0x24, 0x81, 0x01}, "Invalid argument to time encode"},
  };
  for (const auto &c : cases) {
    try {
      TimeIn5BytesToDateTime(c.bytes, ClockIn(2018));
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const rtl::EConvertError &e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

// With the current year at each position of its cycle, every stored year mod 4 must come back as
// the same year from both time forms.
TEST(YearRebuilding, FollowsTheFourYearCycleInBothDecoders) {
  // With now in 2017 to 2019, the stored bits give the years 2016 to 2019, so a year may lie after
  // now. With now in 2016, they give 2016 to 2018, but stored 3 goes back to 2015.
  const struct {
    int current, stored, year;
  } cases[] = {
      {2016, 0, 2016}, {2016, 1, 2017}, {2016, 2, 2018}, {2016, 3, 2015},
      {2017, 0, 2016}, {2017, 1, 2017}, {2017, 2, 2018}, {2017, 3, 2019},
      {2018, 0, 2016}, {2018, 1, 2017}, {2018, 2, 2018}, {2018, 3, 2019},
      {2019, 0, 2016}, {2019, 1, 2017}, {2019, 2, 2018}, {2019, 3, 2019},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "now " << c.current << ", stored " << c.stored);
    const rtl::TDateTime expected = At(c.year, 3, 1, 12, 0, 0);
    // The stored bits go to bits 6-7 of the clock's day byte and of the record's last byte.
    const auto y = static_cast<uint8_t>(c.stored << 6);
    // 12:00:00 on day 1 of month 3, the same instant for both forms.
    const uint8_t clock[5] = {0x00, 0x00, 0x12, static_cast<uint8_t>(0x01 | y), 0x03};
    EXPECT_DOUBLE_EQ(TimeIn5BytesToDateTime(clock, ClockIn(c.current)), expected);
    const uint8_t record[3] = {0x00, 0x2C, static_cast<uint8_t>(0x03 | y)};
    uint8_t f1, f2;
    EXPECT_DOUBLE_EQ(Byte3ToDatum(record, f1, f2, ClockIn(c.current)), expected);
  }
}

// Unlike the clock decoder, any impossible date gives 0 here, 30 February and 31 April too. 29
// February passes only in a leap year: 2016 but not 2017.
TEST(Byte3ToDatum, UnpacksRecordTimeOrGivesZero) {
  // The clock stands in 2018; stored year 2 is 2018, 0 is 2016 and 1 is 2017.
  const struct {
    const char *what;
    uint8_t b[3];
    rtl::TDateTime expected;
    uint8_t f1, f2;
  } cases[] = {
      {"11.12. 14:30:30", {0x9E, 0x6E, 0x9C}, At(2018, 12, 11, 14, 30, 30), 1, 0},
      {"31.1. 23:59:45", {0xFB, 0xF7, 0xB1}, At(2018, 1, 31, 23, 59, 45), 1, 1},
      {"29.2.2016", {0x00, 0xA8, 0x32}, At(2016, 2, 29, 8, 0, 0), 0, 0},
      {"29.2.2017", {0x00, 0xA8, 0x72}, 0, 0, 0},
      {"day 0", {0x00, 0x08, 0x85}, 0, 0, 0},
      {"month 0", {0x00, 0x28, 0x80}, 0, 0, 0},
      {"month 13", {0x00, 0x28, 0x8D}, 0, 0, 0},
      {"hour 24", {0x00, 0x38, 0x81}, 0, 0, 0},
      {"hour 25", {0x00, 0x39, 0x81}, 0, 0, 0},
      {"minute 60, flags set", {0xFC, 0x28, 0x81}, 0, 1, 1},
      {"30 February", {0x00, 0xC8, 0xB2}, 0, 0, 0},
      {"31 April", {0x00, 0xE8, 0xB4}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // f1 and f2 start at $EE, so the test shows that every case writes both, even when the time is
    // rejected, as with minute 60.
    uint8_t f1 = 0xEE, f2 = 0xEE;
    EXPECT_DOUBLE_EQ(Byte3ToDatum(c.b, f1, f2, ClockIn(2018)), c.expected) << c.what;
    EXPECT_EQ(f1, c.f1) << c.what;
    EXPECT_EQ(f2, c.f2) << c.what;
  }
}

// On failure the function returns false and leaves dt as it was. Each field is checked: month 0,
// year 0, hour 24, minute 60 and 1000 ms all fail.
TEST(TrySystemTimeToDateTime, ValidatesDateAndTime) {
  const rtl::TDateTime untouched = 123.0;
  const struct {
    const char *what;
    TSystemTime st;
    bool ok;
    rtl::TDateTime expected;
  } cases[] = {
      {"with milliseconds",
       {2024, 2, 4, 29, 23, 59, 59, 500},
       true,
       rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(23, 59, 59, 500)},
      // Before 30.12.1899 the time of day still counts forward: 6:00 on the day -1 is -1.25.
      {"before the epoch", {1899, 12, 5, 29, 6, 0, 0, 0}, true, -1.25},
      {"29 February 2023", {2023, 2, 3, 29, 0, 0, 0, 0}, false, untouched},
      {"month 0", {2023, 0, 0, 1, 0, 0, 0, 0}, false, untouched},
      {"year 0", {0, 1, 0, 1, 0, 0, 0, 0}, false, untouched},
      {"hour 24", {2023, 5, 1, 1, 24, 0, 0, 0}, false, untouched},
      {"minute 60", {2023, 5, 1, 1, 0, 60, 0, 0}, false, untouched},
      {"millisecond 1000", {2023, 5, 1, 1, 0, 0, 0, 1000}, false, untouched},
  };
  for (const auto &c : cases) {
    rtl::TDateTime dt = untouched;
    EXPECT_EQ(TrySystemTimeToDateTime(c.st, dt), c.ok) << c.what;
    EXPECT_DOUBLE_EQ(dt, c.expected) << c.what;
  }
}

// No data gives 0, and a code followed by its own CRC also gives 0, so a reader can check a
// received code in one pass.
TEST(Crc8, KnownVectors) {
  const struct {
    const char *what;
    std::vector<uint8_t> data;
    uint8_t crc;
  } cases[] = {
      {"nothing", {}, 0x00},
      {"check value of 123456789", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xA1},
      {"ROM code in wire order", {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00}, 0xA2},
      {"ROM code with its CRC", {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2}, 0x00},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Crc8(c.data), c.crc) << c.what;
}

TEST(CalcCRC8, ReadsIdentifierInWireOrder) {
  // The ROM code 02 1C B8 01 00 00 00 as the system holds it; byte 7 takes no part.
  for (const uint8_t crcByte : {0x00, 0xA2, 0xFF}) {
    // The first byte stays in front, and the next six are held in reverse of wire order: wire 1C
    // B8 01 00 00 00 is held as 00 00 00 01 B8 1C. CalcCRC8 reads them back in wire order.
    const ShortID id = {0x02, 0x00, 0x00, 0x00, 0x01, 0xB8, 0x1C, crcByte};
    EXPECT_EQ(CalcCRC8(id), 0xA2) << int(crcByte);
  }
}

// A blank page gives $FFFF: thirty zero bytes leave the register at 0, so the result is the
// register inverted.
TEST(CalcCRC16, CoversTheFirstThirtyBytesOfAPage) {
  // Expected values were worked out with an independent, unreflected formulation.
  std::array<uint8_t, 32> counting{}, check{}, blank{};
  for (int i = 0; i < 30; ++i)
    counting[i] = static_cast<uint8_t>(i);
  // Leading zero bytes leave the register at 0, so this gives the check value of "123456789".
  const std::string digits = "123456789";
  // The nine digits fill bytes 21 to 29, ending just before the stored CRC.
  std::copy(digits.begin(), digits.end(), check.begin() + 21);
  const struct {
    const char *what;
    std::array<uint8_t, 32> page;
    uint16_t crc;
  } cases[] = {
      {"blank page", blank, 0xFFFF},
      {"check value", check, 0x44C2},
      {"bytes 0..29", counting, 0x647B},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CalcCRC16(c.page.data()), c.crc) << c.what;
    // The stored CRC in bytes 30..31 must not feed back into the sum.
    std::array<uint8_t, 32> stored = c.page;
    stored[30] = 0x5A;
    stored[31] = 0xA5;
    EXPECT_EQ(CalcCRC16(stored.data()), c.crc) << c.what << " with bytes 30..31 set";
  }
}

// The text is the first byte, a separator, bytes 1 to 6 as twelve upper-case hex digits, a
// separator and byte 7. Parsing it gives back the same bytes.
TEST(IdentifierText, WritesAndParsesTheSameBytes) {
  const struct {
    ShortID id;
    const char *text;
  } cases[] = {
      {{0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "01-00000A1B2C3D*4E"},
      {{0x02, 0x00, 0x00, 0x00, 0x01, 0xB8, 0x1C, 0xA2}, "02-00000001B81C*A2"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FF-FFFFFFFFFFFF*FF"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CodeToStrWide(c.id), c.text);
    ShortID parsed{};
    EXPECT_TRUE(StrWideToID8(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed, c.id) << c.text;
  }
}

// The characters in the separator places are skipped whatever they are, lower-case digits are
// read, and text after byte 7 is ignored.
TEST(StrWideToID8, AcceptsLowerCaseAndAnySeparators) {
  ShortID id{};
  EXPECT_TRUE(StrWideToID8("01x00000a1b2c3d#4eTAIL", id));
  EXPECT_EQ(id, (ShortID{0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}));
}

TEST(StrWideToID8, StopsAtTheFirstBadPair) {
  // Every parse starts from bytes EE, so the bytes after the failing one show they were kept.
  const struct {
    const char *text;
    ShortID id;
  } cases[] = {
      {"", {0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"A", {0xA0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"01", {0x01, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"01-00G00A1B2C3D*4E", {0x01, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"01-009Z0A1B2C3D*4E", {0x01, 0x00, 0x90, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"01-00000A1B2C3D", {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x00}},
      {"01-00000A1B2C3D*", {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x00}},
      {"01-00000A1B2C3D*4", {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x40}},
  };
  // A failing pair still writes its byte: its good first digit as the high nibble, or 0 when the
  // first digit is bad or missing. For example, "A" gives $A0, and "01" gives byte 1 = 0. The
  // bytes after it stay $EE.
  for (const auto &c : cases) {
    ShortID id;
    id.fill(0xEE);
    EXPECT_FALSE(StrWideToID8(c.text, id)) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

TEST(StrWideToID8, DoesNotReadPastTheText) {
  // A view of the first ten characters of a valid text: the rest is readable memory, and must
  // still not be used.
  const std::string_view text = std::string_view("01-00000A1B2C3D*4E").substr(0, 10);
  ShortID id;
  id.fill(0xEE);
  EXPECT_FALSE(StrWideToID8(text, id));
  // The view ends after "01-00000A1", so byte 4 gets $10 from its lone 1. The B beyond the view
  // would have made it $1B.
  EXPECT_EQ(id, (ShortID{0x01, 0x00, 0x00, 0x0A, 0x10, 0xEE, 0xEE, 0xEE}));
}

TEST(HexToByte, ReadsTwoDigitsOrReportsTheBadOne) {
  // The bad digits sit next to the hex ranges in the character set.
  const struct {
    const char *text;
    bool ok;
    uint8_t b;
  } cases[] = {
      {"00", true, 0x00},  {"9f", true, 0x9F},  {"Fa", true, 0xFA},  {"A5rest", true, 0xA5},
      {"", false, 0x00},   {"7", false, 0x70},  {"/0", false, 0x00}, {":0", false, 0x00},
      {"@0", false, 0x00}, {"G0", false, 0x00}, {"`0", false, 0x00}, {"g0", false, 0x00},
      {"9:", false, 0x90}, {"9G", false, 0x90}, {"9g", false, 0x90},
  };
  // A bad first digit writes $00, and a bad second digit keeps the first as the high nibble; both
  // return false. Only the first two characters are read, as A5rest shows.
  for (const auto &c : cases) {
    uint8_t b = 0xEE;
    EXPECT_EQ(HexToByte(c.text, b), c.ok) << c.text;
    EXPECT_EQ(b, c.b) << c.text;
  }
}

TEST(Hex, TwoUpperCaseDigits) {
  const struct {
    uint8_t b;
    const char *text;
  } cases[] = {{0x00, "00"}, {0x0A, "0A"}, {0xB0, "B0"}, {0xFF, "FF"}};
  for (const auto &c : cases)
    EXPECT_EQ(Hex(c.b), c.text);
}

// Text without a colon gives eight zero bytes. Otherwise each item is an integer stored as its low
// byte: 300 as 300-256 = 44, -1 as $FF, 256 as 0, with $ marking hex. Items past the eighth are
// dropped, and missing ones are 0.
TEST(StrToShortID, ReadsColonSeparatedBytes) {
  const struct {
    const char *text;
    ShortID id;
  } cases[] = {
      {"", {}},
      {"12", {}},
      {"not a number", {}},
      {"1:2:300", {1, 2, 44, 0, 0, 0, 0, 0}},
      {"1:2:3:4:5:6:7:8:9:10", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"-1:256:$1F", {0xFF, 0x00, 0x1F, 0, 0, 0, 0, 0}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(StrToShortID(c.text), c.id) << c.text;
}

// Once there is a colon, an empty or non-numeric item raises EConvertError naming that item.
TEST(StrToShortID, RaisesOnAnItemThatIsNoInteger) {
  const struct {
    const char *text;
    const char *message;
  } cases[] = {
      {":", "'' is not a valid integer value"},
      {"1::3", "'' is not a valid integer value"},
      {"1:2:", "'' is not a valid integer value"},
      {"1:x", "'x' is not a valid integer value"},
  };
  for (const auto &c : cases) {
    try {
      StrToShortID(c.text);
      ADD_FAILURE() << c.text << " did not raise";
    } catch (const rtl::EConvertError &e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

// The shortest text is written: 2 has no point, and 1e-11 takes an upper-case exponent.
TEST(fToS, WritesADecimalPoint) {
  const struct {
    double x;
    const char *text;
  } cases[] = {
      {1.5, "1.5"}, {-0.25, "-0.25"}, {2, "2"}, {45123.75, "45123.75"}, {1e-11, "1E-11"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fToS(c.x), c.text);
}

} // namespace
} // namespace core
