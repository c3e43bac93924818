// The byte-level conversions of the terminal link: chip identifiers, clock formats and check sums.
#include "core/nc.h"

#include <algorithm>

#include "core/oc.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numtext.h"

namespace core {

namespace {

// Both time forms keep only the year mod 4. The difference to the current year's position in the
// cycle is taken as it stands except that 3 means the year before, so a record written late in the
// previous cycle still lands in the past.
int DecodeYear(int storedMod4, const rtl::Clock &now) {
  int year, month, day;
  rtl::DecodeDate(now(), year, month, day);
  int d = storedMod4 - year % 4;
  if (d == 3)
    d = -1;
  return year + d;
}

// The run-time library keeps a time before 30.12.1899 as minus the day with the time of day
// still counting forward, so the fraction is subtracted there.
rtl::TDateTime DateAndTime(rtl::TDateTime date, rtl::TDateTime time) {
  return date >= 0 ? date + time : date - time;
}

uint8_t ByteToBCD(uint8_t v) { return static_cast<uint8_t>(v % 10 + v / 10 * 16); }

// The 1-Wire CRC-8 a byte at a time; $8C is x^8 + x^5 + x^4 + 1 with its bits reflected.
constexpr std::array<uint8_t, 256> MakeCrc8Table() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint8_t, 256> Crc8Table = MakeCrc8Table();

// -1 for a character that is no hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

} // namespace

uint8_t BCDToByte(uint8_t a) { return static_cast<uint8_t>((a & 0x0F) + (a >> 4) * 10); }

void SystemTimeTo5Bytes(const TSystemTime &st, uint8_t out[5]) {
  // The clock's registers are bytes: a field too large for one is cut to its low 8 bits.
  out[0] = ByteToBCD(static_cast<uint8_t>(st.wSecond));
  out[1] = ByteToBCD(static_cast<uint8_t>(st.wMinute));
  out[2] = ByteToBCD(static_cast<uint8_t>(st.wHour));
  out[3] = static_cast<uint8_t>(ByteToBCD(static_cast<uint8_t>(st.wDay)) + st.wYear % 4 * 64);
  out[4] =
      static_cast<uint8_t>(ByteToBCD(static_cast<uint8_t>(st.wMonth)) + st.wDayOfWeek % 8 * 32);
}

rtl::TDateTime TimeIn5BytesToDateTime(const uint8_t bytes[5], const rtl::Clock &now) {
  const int seconds = BCDToByte(bytes[0]);
  const int minutes = BCDToByte(bytes[1]);
  const int hours = BCDToByte(bytes[2]);
  const int day = BCDToByte(bytes[3] & 0x3F);
  const int month = BCDToByte(bytes[4] & 0x1F);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hours > 24 || minutes > 59 || seconds > 59)
    return 0;
  // Hour 24 and a day past the end of its month pass the checks above and raise here.
  const int year = DecodeYear(bytes[3] >> 6, now);
  return DateAndTime(rtl::EncodeDate(year, month, day),
                     rtl::EncodeTime(hours, minutes, seconds, 0));
}

rtl::TDateTime Byte3ToDatum(const uint8_t b[3], uint8_t &f1, uint8_t &f2, const rtl::Clock &now) {
  f1 = (b[0] >> 7) & 1;
  f2 = (b[0] >> 6) & 1;
  TSystemTime st;
  st.wMinute = b[0] & 0x3F;
  st.wSecond = static_cast<uint16_t>(15 * (b[0] >> 6));
  st.wHour = b[1] & 0x1F;
  st.wMonth = b[2] & 0x0F;
  st.wDay = static_cast<uint16_t>(8 * ((b[2] >> 4) & 3) + (b[1] >> 5));
  if (st.wDay == 0 || st.wMonth == 0 || st.wMinute >= 60 || st.wHour >= 25 || st.wMonth >= 13)
    return 0;
  st.wYear = static_cast<uint16_t>(DecodeYear(b[2] >> 6, now));
  rtl::TDateTime dt = 0;
  return TrySystemTimeToDateTime(st, dt) ? dt : 0;
}

bool TrySystemTimeToDateTime(const TSystemTime &st, rtl::TDateTime &dt) {
  rtl::TDateTime date = 0, time = 0;
  if (!rtl::TryEncodeDate(st.wYear, st.wMonth, st.wDay, date) ||
      !rtl::TryEncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, time))
    return false;
  dt = DateAndTime(date, time);
  return true;
}

uint8_t Crc8(std::span<const uint8_t> data) {
  uint8_t crc = 0;
  for (const uint8_t byte : data)
    crc = Crc8Table[crc ^ byte];
  return crc;
}

uint8_t CalcCRC8(const ShortID &id) {
  const uint8_t wire[7] = {id[0], id[6], id[5], id[4], id[3], id[2], id[1]};
  return Crc8(wire);
}

uint16_t CalcCRC16(const uint8_t page[32]) {
  uint16_t crc = 0;
  for (int i = 0; i < 30; ++i)
    for (int bit = 0; bit < 8; ++bit)
      crc = ((page[i] >> bit) ^ crc) & 1 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                                         : static_cast<uint16_t>(crc >> 1);
  return static_cast<uint16_t>(~crc);
}

bool StrWideToID8(std::string_view text, ShortID &id) {
  // 0-based starts of the eight pairs; the separators sit at 2 and 15.
  static constexpr size_t PairStart[8] = {0, 3, 5, 7, 9, 11, 13, 16};
  for (size_t i = 0; i < id.size(); ++i) {
    const size_t start = std::min(PairStart[i], text.size());
    if (!HexToByte(text.substr(start), id[i]))
      return false;
  }
  return true;
}

bool HexToByte(std::string_view text, uint8_t &b) {
  b = 0;
  const int high = text.size() > 0 ? HexDigit(text[0]) : -1;
  if (high < 0)
    return false;
  b = static_cast<uint8_t>(high * 16);
  const int low = text.size() > 1 ? HexDigit(text[1]) : -1;
  if (low < 0)
    return false;
  b = static_cast<uint8_t>(b + low);
  return true;
}

std::string CodeToStrWide(const ShortID &id) {
  std::string text = Hex(id[0]) + "-";
  for (size_t i = 1; i <= 6; ++i)
    text += Hex(id[i]);
  return text + "*" + Hex(id[7]);
}

std::string Hex(uint8_t b) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return {Digits[b >> 4], Digits[b & 0x0F]};
}

ShortID StrToShortID(std::string_view text) {
  ShortID id{};
  if (text.find(':') == std::string_view::npos)
    return id;
  for (size_t i = 0; i < id.size(); ++i) {
    const size_t colon = text.find(':');
    id[i] = static_cast<uint8_t>(rtl::StrToInt(text.substr(0, colon)) & 0xFF);
    if (colon == std::string_view::npos)
      break;
    text.remove_prefix(colon + 1);
  }
  return id;
}

std::string fToS(double x) { return dtp(x); }

} // namespace core
