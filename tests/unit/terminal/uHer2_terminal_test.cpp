// The connection to a terminal and the operations on its memory, against the simulated terminal
// behind the simulated adapter.
#include "terminal/uHer2.h"

#include <gtest/gtest.h>

#include "herfixture.h"
#include "platform/rtl/exceptions.h"

namespace terminal {
namespace {

using testsupport::Bytes;
using testsupport::HerTest;

using Reports = std::vector<std::pair<Tstates, int>>;

// Each OnChangeState report is kept as the state and its i argument, leaving out the time.
class HerTerminalTest : public HerTest {
protected:
  HerTerminalTest() {
    her->OnChangeState = [this](Tstates state, int i, int) { reports.emplace_back(state, i); };
  }
  // The cell is written straight into the simulated terminal's memory, starting at addr.
  void PutCell(uint16_t addr, const Bytes &cell) {
    std::copy(cell.begin(), cell.end(), tld.Memory.begin() + addr);
  }
  // The packet (without count byte) is answered with reply; everything else by the adapter.
  void Answer(const Bytes &packet, const Bytes &reply) {
    port->Device = [this, packet, reply](const Bytes &written, std::deque<uint8_t> &answer) {
      const Bytes body(written.begin() + 1, written.end());
      // The leading count byte is skipped before comparing. Every other packet reaches the
      // simulated adapter, so resets and connects still work, and an empty reply sends nothing.
      const std::optional<Bytes> r = body == packet ? reply : adapter.Receive(written);
      if (r)
        answer.insert(answer.end(), r->begin(), r->end());
    };
  }
  Reports reports;
};

// A negative ConnectRefusals refuses every connect. Each of the ten tries is preceded by a reset
// that is reported with the try's index 0 to 9, and host messages are processed twice per try.
TEST_F(HerTerminalTest, GivesUpAfterTenRefusedConnects) {
  tld.ConnectRefusals = -1;
  EXPECT_FALSE(her->Ping());
  EXPECT_EQ(tld.Connects, 10);
  EXPECT_EQ(tld.Resets, 10);
  Reports expected;
  for (int i = 0; i < 10; ++i)
    expected.emplace_back(Tstates::stResetTLT, i);
  EXPECT_EQ(reports, expected) << "each reset is reported; none clears the count";
  EXPECT_EQ(pumped, 20) << "the host's messages are processed after every step";
}

// After three resets the connect report carries index 2. The connect packet ends with the
// identifier's first byte and its bytes 3 to 6, the same bytes as the identifier in
// PersonTableRoundTrip.
TEST_F(HerTerminalTest, ConnectsOnTheThirdTry) {
  tld.ConnectRefusals = 2;
  EXPECT_TRUE(her->Ping());
  EXPECT_EQ(tld.Connects, 3);
  EXPECT_EQ(reports, (Reports{{Tstates::stResetTLT, 0},
                              {Tstates::stResetTLT, 1},
                              {Tstates::stResetTLT, 2},
                              {Tstates::stConnectToTld, 2}}));
  EXPECT_EQ(LastSent(), (Bytes{0x03, 0x01, 0x0A, 0x1B, 0x2C, 0x3D}));
}

// When no reset is answered, no connect is tried and no state is reported.
TEST_F(HerTerminalTest, ResetsThatGoUnansweredCountAsFailures) {
  tld.AnswersReset = false;
  EXPECT_FALSE(her->Ping("ignored"));
  EXPECT_EQ(tld.Connects, 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(HerTerminalTest, ATerminalTextThatDoesNotParseIsNeverConnected) {
  her->SetTldNumber("01-00000A1B2C3D*4"); // the CRC pair lacks a digit
  EXPECT_FALSE(her->Ping());
  EXPECT_EQ(tld.Connects, 0);
  // The packet {0x00} is the reset; nothing else may have gone out.
  for (const Bytes &sent : SentFrom(0))
    EXPECT_EQ(sent, Bytes{0x00}) << "only resets went out";
}

// From address 32, each 32-byte block holds six five-byte cells. 0x012A is 298, which is 266 past
// 32: eight blocks give 48 and two more cells give 50. For 0xF000, the high byte 240 becomes 100,
// giving 25600, which is 799 blocks or 4794 cells.
TEST_F(HerTerminalTest, EventCountFromTheWriteAddress) {
  const struct {
    uint16_t address;
    int count;
  } cases[] = {{0x0020, 0}, {0x0025, 1},  {0x0040, 6},   {0x0010, 1},
               {0x0000, 1}, {0x012A, 50}, {0xF000, 4794}}; // a high byte above 200 counts as 100
  for (const auto &c : cases) {
    tld.WriteAddress = c.address;
    // The query with check bytes and the one without must agree.
    for (const bool crc : {false, true}) {
      int count = -1;
      EXPECT_TRUE(her->PocetDatTerminal(crc, count)) << std::hex << c.address;
      EXPECT_EQ(count, c.count) << std::hex << c.address << " check bytes " << crc;
    }
  }
}

// Changing either check byte by one fails the query; the reply bytes 0x01 and 0x2A are the same in
// both cases.
TEST_F(HerTerminalTest, EventCountCheckBytes) {
  const struct {
    Bytes reply;
    bool ok;
  } cases[] = {
      {{0, 0x01, 0x2A, 0xCD, 0x88}, true},
      {{0, 0x01, 0x2A, 0xCD, 0x89}, false},
      {{0, 0x01, 0x2A, 0xCC, 0x88}, false},
      {{0, 0xF0, 0x20, 0x12, 0x22}, true}, // the sum takes the high byte as received
  };
  for (const auto &c : cases) {
    Answer({0x03, 0xD1}, c.reply);
    int count = -1;
    EXPECT_EQ(her->PocetDatTerminal(true, count), c.ok)
        << std::hex << int(c.reply[3]) << " " << int(c.reply[4]);
  }
}

// Answer replaces only the query with check bytes. The query of PocetDatTerminal2 still reaches
// the simulated terminal, whose count here is 6.
TEST_F(HerTerminalTest, EventCountFallsBackToTheQueryWithoutCheckBytes) {
  Answer({0x03, 0xD1}, {0, 0x00, 0x40, 0xFF, 0xFF}); // check bytes that never fit
  int count = -1;
  EXPECT_FALSE(her->PocetDatTerminal(true, count));
  EXPECT_TRUE(her->PocetDatTerminal2(count));
  EXPECT_EQ(count, 6);
}

// The packet carries 0x0020, the address of the first cell, whatever count is asked for, so the
// count afterwards is 0.
TEST_F(HerTerminalTest, SettingTheCountEmptiesTheEventMemory) {
  tld.WriteAddress = 0x0140;
  EXPECT_TRUE(her->NastavPocetDatTerminal(123));
  EXPECT_EQ(LastSent(), (Bytes{0x02, 0xD0, 0x00, 0x20, 0x06}));
  int count = -1;
  EXPECT_TRUE(her->PocetDatTerminal(count));
  EXPECT_EQ(count, 0);
}

// For input-state cells, the first byte is 0xFC. Person and probe come from the last two bytes:
// 0x2A and 0x19 give person 0x12A = 298 and probe code 9. Codes 0 to 7 map to 1 to 8, and codes 8
// to 15 map to 11 to 18.
TEST_F(HerTerminalTest, EventsDecode) {
  // 12:34:45 on 5 March of this year (2024 in the clock, year mod 4 = 0): minute 34 with quarter
  // 3, hour 12 with day bits 5, month 3 with day bits 0.
  const uint8_t t0 = 34 | 3 << 6, t1 = 12 | 5 << 5, t2 = 3;
  const rtl::TDateTime punch = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(12, 34, 45, 0);
  const struct {
    const char *what;
    Bytes cell;
    int gid, so, dip;
    bool timed; // the time is the punch's; otherwise 0 (invalid) or now (input state)
  } cases[] = {
      {"person 298, probe 12", {t0, t1, t2, 0x2A, 0x19}, 298, 12, -1, true},
      {"probe code 0", {t0, t1, t2, 0x01, 0x00}, 1, 1, -1, true},
      {"probe code 7", {t0, t1, t2, 0x01, 0x07}, 1, 8, -1, true},
      {"probe code 8", {t0, t1, t2, 0x01, 0x08}, 1, 11, -1, true},
      {"probe code 15, person 4095", {t0, t1, t2, 0xFF, 0xFF}, 4095, 18, -1, true},
      {"day 0 is no time", {t0, 12, t2, 0x01, 0x00}, 1, 1, -1, false},
      {"all inputs", {0xFC, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0xFE, false},
      {"no inputs", {0xFC, 0x00, 0x30, 0x0E, 0x03}, 0, 0, 0x00, false},
      {"inputs of byte 3", {0xFC, 0xFF, 0xFF, 0x00, 0xFF}, 0, 0, 0x0E, false},
  };
  ASSERT_TRUE(her->Ping());
  for (const auto &c : cases) {
    PutCell(32, c.cell);
    TRRecord rec;
    // gid starts at -7, so a field left unwritten shows.
    rec.gid = -7;
    ASSERT_TRUE(her->VyctiUdalost(1, rec)) << c.what;
    EXPECT_EQ(rec.gid, c.gid) << c.what;
    EXPECT_EQ(rec.so, c.so) << c.what;
    EXPECT_EQ(rec.dip, c.dip) << c.what;
    const rtl::TDateTime dt = c.timed ? punch : c.dip >= 0 ? Now() : 0;
    EXPECT_DOUBLE_EQ(rec.dt, dt) << c.what;
  }
}

// Event n lies in block (n-1)/6 at cell (n-1)%6. For example, 12282 is block 2046, cell 5, which
// is 32 + 65472 + 25 = 0xFFF9.
TEST_F(HerTerminalTest, EventAddresses) {
  const struct {
    int n;
    uint16_t address;
  } cases[] = {{1, 32}, {6, 57}, {7, 64}, {13, 96}, {12282, 0xFFF9}};
  ASSERT_TRUE(her->Ping());
  TBuf out{};
  for (const auto &c : cases) {
    EXPECT_TRUE(her->VyctiUdalost(c.n, out)) << c.n;
    EXPECT_EQ(LastSent(), (Bytes{0x03, 0xB1, uint8_t(c.address >> 8), uint8_t(c.address & 0xFF)}))
        << c.n;
  }
  // Numbers whose cell lies outside 16 bits would wrap onto other events.
  const size_t sent = adapter.Packets.size();
  // Event 0 and negative numbers are refused too, before any packet is sent.
  for (const int n : {0, -5, 12283})
    EXPECT_FALSE(her->VyctiUdalost(n, out)) << n;
  EXPECT_EQ(adapter.Packets.size(), sent);
}

// The check byte is the sum of the five cell bytes, 1+2+3+4+5 = 15. A wrong received check byte is
// still stored in crc.
TEST_F(HerTerminalTest, ReadWithCheckByte) {
  ASSERT_TRUE(her->Ping());
  PutCell(32, {1, 2, 3, 4, 5});
  TRRecord rec;
  EXPECT_TRUE(her->VyctiUdalost2(1, rec));
  EXPECT_EQ(rec.crc, 15);

  port->Device = [](const Bytes &, std::deque<uint8_t> &answer) {
    answer.insert(answer.end(), {0, 1, 2, 3, 4, 5, 16}); // a wrong check byte
  };
  EXPECT_FALSE(her->VyctiUdalost2(1, rec));
  EXPECT_EQ(rec.crc, 16);

  // A status that fails leaves a buffer whose sum happens to match: still a failure.
  port->Device = [](const Bytes &, std::deque<uint8_t> &answer) {
    answer.insert(answer.end(), {7, 0, 0, 0, 0, 0, 0});
  };
  EXPECT_FALSE(her->VyctiUdalost2(1, rec));
}

// The whole packet buffer is copied out, status included, so none of the 0xEE fill is left.
TEST_F(HerTerminalTest, ReadsTheWholePacketBuffer) {
  ASSERT_TRUE(her->Ping());
  PutCell(64, {9, 8, 7, 6, 5});
  TBuf out{};
  out.fill(0xEE);
  EXPECT_TRUE(her->VyctiUdalost(7, out));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{0, 9, 8, 7, 6, 5, 0}));
  EXPECT_EQ(out, her->Buf());
}

// The first cell (0xFD) gives bytes 0, 6, 5 and 4 of the identifier, and the second (0xFE) gives
// bytes 3, 2, 1 and 7.
TEST_F(HerTerminalTest, WiegandIdentifierFromTwoCells) {
  ASSERT_TRUE(her->Ping());
  PutCell(32, {0xFD, 0x10, 0x16, 0x15, 0x14});
  PutCell(37, {0xFE, 0x13, 0x12, 0x11, 0x17});
  ShortID id{};
  EXPECT_TRUE(her->TestWiegand(1, id));
  EXPECT_EQ(id, (ShortID{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
  tld.Memory[37] = 0xFC;
  EXPECT_FALSE(her->TestWiegand(1, id));
  EXPECT_FALSE(her->TestWiegand(2, id)) << "the first cell must be marked $FD";
}

// Plain entries take 8 bytes from 0x2000, so 7168 ends at 0xFFF8. Entries with a time take 16
// bytes, so the last is 3584 at 0xFFF0. Numbers out of range are refused without sending.
TEST_F(HerTerminalTest, PersonAddresses) {
  const ShortID id = {0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  const struct {
    int which;
    bool casom;
    std::optional<uint16_t> address; // none: refused, nothing sent
  } cases[] = {
      {1, false, 0x2000}, {2, false, 0x2008}, {7168, false, 0xFFF8},
      {7169, false, {}},  {0, false, {}},     {8193, false, {}}, // 8193 wraps onto 1
      {1, true, 0x2000},  {2, true, 0x2010},  {3584, true, 0xFFF0},
      {3585, true, {}},   {-1, true, {}},
  };
  for (const auto &c : cases) {
    const size_t before = adapter.Packets.size();
    const bool ok = c.casom ? her->ZapisCasOm(id, ShortID{9, 8, 7, 6, 5, 4, 3, 2}, c.which)
                            : her->ZapisCip(id, c.which);
    EXPECT_EQ(ok, c.address.has_value()) << c.which;
    if (!c.address) {
      EXPECT_EQ(adapter.Packets.size(), before) << c.which;
      continue;
    }
    // The identifier goes out in PermutID order, while the second identifier of ZapisCasOm goes
    // out as given.
    Bytes expected = {0x02,
                      0xA0,
                      uint8_t(c.casom ? 1 : 0),
                      uint8_t(*c.address >> 8),
                      uint8_t(*c.address & 0xFF),
                      0x01,
                      0x66,
                      0x55,
                      0x44,
                      0x33,
                      0x22,
                      0x11,
                      0x77};
    if (c.casom)
      expected.insert(expected.end(), {9, 8, 7, 6, 5, 4, 3, 2});
    EXPECT_EQ(LastSent(), expected) << c.which;
  }
}

// Entry 2 with a time starts at 0x2010, and the time items fill its second eight bytes. "1:2:300"
// stores 1, 2 and the low byte of 300, which is 44, followed by zeros.
TEST_F(HerTerminalTest, PersonTableRoundTrip) {
  const ShortID id = {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
  EXPECT_TRUE(her->ZapisCip(testsupport::TldText, 7));
  ShortID back{};
  EXPECT_TRUE(her->VyctiCip(7, back));
  EXPECT_EQ(back, id);
  EXPECT_FALSE(her->VyctiCip(7169, back));

  EXPECT_TRUE(her->ZapisCasOm(testsupport::TldText, "1:2:300", 2));
  EXPECT_EQ(Bytes(tld.Memory.begin() + 0x2018, tld.Memory.begin() + 0x2020),
            (Bytes{1, 2, 44, 0, 0, 0, 0, 0}));
}

// Malformed identifier texts return false, but a malformed time item raises a conversion error. In
// both cases nothing is sent.
TEST_F(HerTerminalTest, TextsThatDoNotParseAreRefused) {
  const size_t before = adapter.Packets.size();
  EXPECT_FALSE(her->ZapisCip("01-00000A1B2C3D*", 1));
  EXPECT_FALSE(her->ZapisCip("xx-00000A1B2C3D*4E", 1));
  EXPECT_FALSE(her->ZapisCasOm("01-0000XA1B2C3D*4E", "1:2", 1));
  EXPECT_EQ(adapter.Packets.size(), before);
  EXPECT_THROW(her->ZapisCasOm(testsupport::TldText, "1:x", 1), rtl::EConvertError);
  EXPECT_EQ(adapter.Packets.size(), before);
}

// The count goes out low byte first. SetPocetOsob raises on a count out of range or a failed
// connect, while setPocetOsob returns false.
TEST_F(HerTerminalTest, PersonCount) {
  EXPECT_TRUE(her->setPocetOsob(0x1234));
  EXPECT_EQ(LastSent(), (Bytes{0x02, 0xA1, 0x34, 0x12}));
  EXPECT_EQ(tld.PersonCount, 0x1234);
  her->SetPocetOsob(7168);
  EXPECT_EQ(tld.PersonCount, 7168);

  const size_t before = adapter.Packets.size();
  EXPECT_EQ(testsupport::MessageOf([&] { her->SetPocetOsob(70000); }),
            "Nelze nastavit pozadovany pocet osob 70000");
  EXPECT_FALSE(her->setPocetOsob(-1));
  EXPECT_EQ(adapter.Packets.size(), before);
  tld.ConnectRefusals = -1;
  EXPECT_EQ(testsupport::MessageOf([&] { her->SetPocetOsob(3); }),
            "Nelze nastavit pozadovany pocet osob 3");
}

// Seconds, minutes and hours go out in BCD in that order, so 23:59:58 becomes 0x58, 0x59, 0x23.
TEST_F(HerTerminalTest, SetTime) {
  const struct {
    rtl::TDateTime time;
    Bytes items;
  } cases[] = {
      {rtl::EncodeDate(2017, 12, 31) + rtl::EncodeTime(23, 59, 58, 0),
       {0x58, 0x59, 0x23, 0x71, 0x12, 0x10}},
      {rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(8, 5, 9, 0), // a Friday
       {0x09, 0x05, 0x08, 0x01, 0xA3, 0x18}},                     // year base 24 in hex
      {rtl::EncodeDate(2003, 7, 7) + rtl::EncodeTime(0, 0, 0, 0), // a Monday
       {0x00, 0x00, 0x00, 0xC7, 0x27, 0x00}},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(her->SetTime(c.time));
    Bytes expected = {0x02, 0xC0};
    expected.insert(expected.end(), c.items.begin(), c.items.end());
    EXPECT_EQ(LastSent(), expected);
  }
}

// The time is sent in tenths of a second in one byte, so 25.5 s is 255 and 25.6 s does not fit.
TEST_F(HerTerminalTest, RelayTimeMustFitItsByte) {
  const struct {
    double seconds;
    int tenths; // -1: refused, nothing sent
  } cases[] = {{1.5, 15}, {0, 0}, {25.5, 255}, {25.6, -1}, {30, -1}, {-0.5, -1}};
  for (const auto &c : cases) {
    // -1 marks a value the terminal never received.
    tld.RelayTenths = -1;
    const size_t before = adapter.Packets.size();
    EXPECT_EQ(her->SetRele(c.seconds), c.tenths >= 0) << c.seconds;
    EXPECT_EQ(tld.RelayTenths, c.tenths) << c.seconds;
    if (c.tenths < 0) {
      EXPECT_EQ(adapter.Packets.size(), before) << c.seconds;
    }
  }
  EXPECT_EQ(adapter.Packets[adapter.Packets.size() - 1], (Bytes{3, 0x02, 0x20, 255}))
      << "the last one sent";
}

// After tld.Reset, each changing operation connects exactly once more before it acts.
TEST_F(HerTerminalTest, ChangingOperationsConnectFirst) {
  const std::function<bool()> calls[] = {
      [&] { return her->ZapisCip(ShortID{}, 1); },
      [&] { return her->ZapisCasOm(ShortID{}, ShortID{}, 1); },
      [&] { return her->setPocetOsob(1); },
      [&] { return her->SetTime(Now()); },
      [&] { return her->SetRele(1); },
      [&] { return her->NastavPocetDatTerminal(0); },
  };
  for (const auto &call : calls) {
    tld.Reset();
    const int connects = tld.Connects;
    EXPECT_TRUE(call());
    EXPECT_EQ(tld.Connects, connects + 1);
  }
}

// The chip text is the first byte, the next six bytes in hex, '*' and the CRC byte. A flipped bit
// breaks the CRC, which empties the text.
TEST_F(HerTerminalTest, ChipOnTheAdapter) {
  EXPECT_TRUE(her->CtiCip());
  EXPECT_EQ(LastSent(), Bytes{0xC1});
  EXPECT_EQ(her->CisloCipu(), "01-112233445566*" + core::Hex(chip.Rom[7]));

  chip.Rom[3] ^= 0x40; // a bit garbled on the line
  EXPECT_FALSE(her->CtiCip());
  EXPECT_EQ(her->CisloCipu(), "");

  adapter.Chip = nullptr;
  EXPECT_FALSE(her->CtiCip());
  EXPECT_FALSE(her->OffResetChip());
}

// PermutID reverses bytes 1 to 6 and keeps bytes 0 and 7, so applying it twice restores the input.
TEST(PermutID, TwiceGivesTheInputBack) {
  const ShortID cases[] = {
      {0x01, 0x00, 0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E},
      {0, 1, 2, 3, 4, 5, 6, 7},
      {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8},
  };
  for (const ShortID &id : cases) {
    const ShortID once = THer::PermutID(id);
    EXPECT_EQ(once, (ShortID{id[0], id[6], id[5], id[4], id[3], id[2], id[1], id[7]}));
    EXPECT_EQ(THer::PermutID(once), id);
  }
}

// The texts do not always repeat the enumerator names; for example, stStopState gives "stStop".
TEST(StateToString, EveryState) {
  const struct {
    Tstates state;
    const char *text;
  } cases[] = {{Tstates::stError, "stError"},       {Tstates::stStopState, "stStop"},
               {Tstates::stStartState, "stStart"},  {Tstates::stAdapterNumber, "stAdapterNumber"},
               {Tstates::stResetTLT, "stResetTLD"}, {Tstates::stConnectToTld, "stConnectToTLD"},
               {Tstates::stEndState, "stEnd"}};
  for (const auto &c : cases)
    EXPECT_EQ(StateToString(c.state), c.text);
}

} // namespace
} // namespace terminal
