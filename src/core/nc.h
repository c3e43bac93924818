// Byte-level conversions of the terminal link: the 8-byte identifiers of 1-Wire chips and
// terminals with their text form, the terminal clock's 5-byte BCD time, the packed 3-byte time of
// an event record, the 1-Wire CRC-8 and the CRC-16 of a transfer-chip page, and numbers written
// with a decimal point for SQL text.
//
// Neither time form keeps more of the year than its value mod 4, so the decoders rebuild it from
// the current year: the result lies from three years before to two years after it, depending on
// where the current year lies in its four-year cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

namespace core {

// The identifier of a 1-Wire chip or of a terminal, in text order: byte 0 the family code, bytes
// 1..6 the serial number from its most significant byte down, byte 7 the CRC-8. A chip sends
// bytes 1..6 the other way round (wire order).
using ShortID = std::array<uint8_t, 8>;

// A date and time in parts, as the terminal clocks are set from it.
struct TSystemTime {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;
  uint16_t wDayOfWeek = 0; // 0 = Sunday .. 6 = Saturday
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

// (a and $0F) + (a shr 4) * 10; a nibble above 9 is taken as it stands, not rejected.
uint8_t BCDToByte(uint8_t a);

// The terminal clock's 5 bytes: BCD seconds, minutes and hours, BCD day with the year mod 4 in
// bits 6-7, BCD month with the day of week in bits 5-7. Milliseconds are dropped.
void SystemTimeTo5Bytes(const TSystemTime &st, uint8_t out[5]);

// The date and time of the terminal clock's 5 bytes, the year rebuilt from now; the weekday bits
// are ignored. 0 when a field is out of range (month 1-12, day 1-31, hours 0-24, minutes and
// seconds 0-59). A value inside those ranges that is still no valid date or time (31 April,
// hour 24) raises rtl::EConvertError.
rtl::TDateTime TimeIn5BytesToDateTime(const uint8_t bytes[5], const rtl::Clock &now);

// The date and time of an event record's packed 3 bytes, the year rebuilt from now; 0 when the
// bytes are no valid date and time. f1 and f2 receive bits 7 and 6 of b[0] in every case.
rtl::TDateTime Byte3ToDatum(const uint8_t b[3], uint8_t &f1, uint8_t &f2, const rtl::Clock &now);

// The date and time of st, milliseconds included. False, leaving dt as it was, when the date or
// the time is not valid.
bool TrySystemTimeToDateTime(const TSystemTime &st, rtl::TDateTime &dt);

// The Dallas/Maxim 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, reflected, starting at 0) of the bytes in
// the order given. Over a whole ROM code or packet, its own CRC included, the result is 0.
uint8_t Crc8(std::span<const uint8_t> data);

// The CRC-8 of an identifier held in text order, computed over its bytes 0..6 in wire order; a
// valid identifier carries the result in byte 7.
uint8_t CalcCRC8(const ShortID &id);

// The CRC-16/MAXIM of bytes 0..29 of a transfer-chip page; the page keeps it in bytes 30..31.
uint16_t CalcCRC16(const uint8_t page[32]);

// Parses the text form "FF-SSSSSSSSSSSS*CC" into id[0]..id[7]; the characters at positions 3 and
// 16 are not looked at. Stops at the first pair that is not two hex digits, a position past the
// end of text counting as a bad digit, and returns false: that byte gets what HexToByte gave it,
// and the bytes after it keep their previous contents.
bool StrWideToID8(std::string_view text, ShortID &id);

// The byte of the first two characters of text, hex digits in either case. On a bad or missing
// digit returns false with b set to 0 when the first digit is bad, or to the first digit * 16
// when only the second is.
bool HexToByte(std::string_view text, uint8_t &b);

// The text form of an identifier, as "01-00000A1B2C3D*4E".
std::string CodeToStrWide(const ShortID &id);

// Two upper-case hex digits.
std::string Hex(uint8_t b);

// The identifier written as colon-separated decimal numbers, one per byte, each taken mod 256;
// items past the eighth are not read and missing bytes are 0. A text without ":" gives eight zero
// bytes. An item that is not an integer (an empty one included) raises rtl::EConvertError.
ShortID StrToShortID(std::string_view text);

// The run-time library's shortest text of x with a decimal point in place of the regional
// decimal comma, as SQL text needs it.
std::string fToS(double x);

} // namespace core
