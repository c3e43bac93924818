// The port handling, the packet exchange and the adapter's commands of THer, against the fake
// port and the simulated adapter.
#include "terminal/uHer2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "herfixture.h"
#include "platform/rtl/exceptions.h"

namespace terminal {
namespace {

using testsupport::Bytes;
using testsupport::HerTest;

// Items are split at ';' and empty ones are dropped. A '$' item is hex and any other item is
// decimal. n is the index of the last item, one less than the item count: "3;$2;$20;300" has four
// items, so n is 3, and 300 keeps its low 8 bits, which is 44.
TEST_F(HerTest, StrToBufConvertsItems) {
  const struct {
    const char *text;
    int n;
    Bytes bytes;
  } cases[] = {
      {"$01;$F0", 1, {0x01, 0xF0}},
      {";;$0A;;12;", 1, {0x0A, 12}},         // empty items are dropped
      {"3;$2;$20;300", 3, {3, 2, 0x20, 44}}, // a decimal item keeps its low 8 bits
      {"$2;$A;$0", 2, {2, 0x0A, 0}},         // one hex digit is enough
  };
  for (const auto &c : cases) {
    TBuf buf{};
    // n starts at -5, so a call that never writes it fails the count check.
    int n = -5;
    EXPECT_TRUE(her->StrToBuf(c.text, buf, n)) << c.text;
    EXPECT_EQ(n, c.n) << c.text;
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.bytes.size()), c.bytes) << c.text;
  }
}

// When an item does not convert, the command is refused before anything is written. The items go
// to err.txt, each on its own line ending in CR LF, and empty items are skipped.
TEST_F(HerTest, ACommandThatDoesNotConvertIsNotSentAndLeavesErrTxt) {
  const struct {
    const char *text, *saved;
  } cases[] = {
      {"$02;$61;$", "$02\r\n$61\r\n$\r\n"},
      {"$02;$G1", "$02\r\n$G1\r\n"},
      {"2;x;;1", "2\r\nx\r\n1\r\n"},
  };
  for (const auto &c : cases) {
    port->Writes.clear();
    // A successful adapter query comes first, so a false from Command proves that the earlier
    // success was not reused as this one's result.
    ASSERT_TRUE(her->CisloAdapteru());
    EXPECT_FALSE(her->Command(c.text, 1)) << c.text << ": the success before must not carry over";
    EXPECT_EQ(port->Writes.size(), 1u) << c.text << ": only the adapter query went out";
    EXPECT_EQ(testsupport::ReadTextFile((folder.path() / "err.txt").string()), c.saved);
  }
}

// The loop builds 46 items, which convert with n = 45. The command then gets a 47th item, which
// must stop it before any write and without an err.txt.
TEST_F(HerTest, CommandOfMoreThan46ItemsIsNotSent) {
  std::string items = "$01";
  for (int i = 1; i < 46; ++i)
    items += ";$00";
  TBuf buf{};
  int n = 0;
  EXPECT_TRUE(her->StrToBuf(items, buf, n));
  EXPECT_EQ(n, 45);
  EXPECT_FALSE(her->Command(items + ";$00", 1));
  EXPECT_TRUE(port->Writes.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "err.txt"));
}

// The first reply byte is the status, and only 0 succeeds. No reply and a reply shorter than asked
// each put their own status constant into Buf()[0] and take at least 2000 ms. Extra bytes beyond
// the asked length still succeed.
TEST_F(HerTest, ExchangeResultFollowsTheReply) {
  const struct {
    const char *what;
    std::optional<Bytes> reply;
    int expectedLen;
    bool ok;
    uint8_t status;
    int atLeastMs;
  } cases[] = {
      {"status 0, any bytes", Bytes{0, 9, 8, 7, 6}, 5, true, 0, 0},
      {"adapter status 5", Bytes{5, 1, 2, 3, 4}, 5, false, 5, 0},
      {"no reply", std::nullopt, 5, false, StatusNoReply, 2000},
      {"3 bytes of 5", Bytes{0, 1, 2}, 5, false, StatusShortReply, 2000},
      {"longer than asked", Bytes{0, 1, 2, 3, 4, 5, 6}, 3, true, 0, 0},
  };
  for (const auto &c : cases) {
    // The fake device answers every write with the case's reply bytes. With no reply set, it
    // answers nothing.
    port->Device = [&](const Bytes &, std::deque<uint8_t> &answer) {
      if (c.reply)
        answer.insert(answer.end(), c.reply->begin(), c.reply->end());
    };
    const rtl::TDateTime start = Now();
    EXPECT_EQ(her->Command("$01;$F0", c.expectedLen), c.ok) << c.what;
    EXPECT_EQ(her->Buf()[0], c.status) << c.what;
    EXPECT_GE(MsSince(start), c.atLeastMs) << c.what;
    if (c.ok) {
      // Byte 0 is the status checked above, so only bytes 1 up to the asked length are compared.
      EXPECT_EQ(Bytes(her->Buf().begin() + 1, her->Buf().begin() + c.expectedLen),
                Bytes(c.reply->begin() + 1, c.reply->begin() + c.expectedLen))
          << c.what;
    }
  }
  // The bytes the last reply had beyond what was asked are gone before the next exchange.
  port->Device = [](const Bytes &, std::deque<uint8_t> &answer) {
    answer.insert(answer.end(), {0, 0x42});
  };
  // The previous reply left 3, 4, 5 and 6 unread. If they were still queued, this two-byte read
  // would take 3 and 4, and Buf()[1] would be 4 instead of 0x42.
  EXPECT_TRUE(her->Command("$01;$FF", 2));
  EXPECT_EQ(her->Buf()[1], 0x42);
}

// With the port closed, exchanges and setBaud report failure, while PowerOn and PowerOff report
// success without touching any line.
TEST_F(HerTest, WithoutAPortExchangesFailAndLineControlDoesNothing) {
  her->CloseApiPort();
  EXPECT_FALSE(her->Command("$01;$F0", 5));
  EXPECT_FALSE(her->CisloAdapteru());
  EXPECT_TRUE(her->PowerOn());
  EXPECT_TRUE(her->PowerOff());
  EXPECT_FALSE(her->setBaud(9600));
  EXPECT_TRUE(port->Lines.empty());
}

// LastSent gives the packet without its leading count byte. The simulated adapter answers hw 3 and
// fw 7, and the EEPROM read runs before the write, so it still sees 0x77.
TEST_F(HerTest, AdapterCommandsSendTheirPackets) {
  uint8_t hw = 0, fw = 0, data = 0;
  adapter.Eeprom[5] = 0x77;
  const struct {
    const char *what;
    std::function<bool()> call;
    Bytes sent;
  } cases[] = {
      {"CisloAdapteru", [&] { return her->CisloAdapteru(); }, {0xF0}},
      {"ReadHwFw", [&] { return her->ReadHwFw(hw, fw); }, {0xF1}},
      {"ReadHw", [&] { return her->ReadHw(hw); }, {0xFF}},
      {"ReadEEPROM", [&] { return her->ReadEEPROM(5, data); }, {0x61, 0x05}},
      {"WriteEEPROM", [&] { return her->WriteEEPROM(5, 255); }, {0x60, 0x05, 0xFF}},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(LastSent(), c.sent) << c.what;
  }
  // adapter.Packets keeps the count byte. Three bytes follow it here, so it is 0x03.
  EXPECT_EQ(adapter.Packets.back(), (Bytes{0x03, 0x60, 0x05, 0xFF}));
  EXPECT_EQ(hw, 3);
  EXPECT_EQ(fw, 7);
  EXPECT_EQ(data, 0x77);
  EXPECT_EQ(adapter.Eeprom[5], 255);
}

// The simulated adapter's number fills bytes 3 to 6, and byte 7 is the CRC8 of the seven bytes
// before it. The text shows byte 0, a dash, bytes 1 to 6 in hex, then '*' and the CRC.
TEST_F(HerTest, AdapterIdentifierCarriesItsNumberAndCrc) {
  ASSERT_TRUE(her->CisloAdapteru());
  ShortID expected = {0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0};
  expected[7] = core::CalcCRC8(expected);
  EXPECT_EQ(her->Adapter(), expected);
  EXPECT_EQ(her->AdapterS(), "00-000012345678*" + core::Hex(expected[7]));
}

// The frame ends in a byte that brings the CRC8 of the whole frame to 0. The single reply byte
// lands in Buf()[0].
TEST_F(HerTest, SendCodeFrame) {
  Bytes frame;
  port->Device = [&](const Bytes &written, std::deque<uint8_t> &answer) {
    frame = written;
    answer.push_back(0xA5);
  };
  EXPECT_TRUE(her->SendCode(1, 0x1234, 0x5678, false));
  EXPECT_EQ(frame, (Bytes{0x01, 0xCB, 0x21, 0x14, 0x65, 0x87, 0xF0, 0xFC}));
  EXPECT_EQ(core::Crc8(frame), 0);
  EXPECT_EQ(her->Buf()[0], 0xA5);

  // The random byte changes the frame, but the CRC byte is recomputed over it, so the whole frame
  // still checks to 0.
  EXPECT_TRUE(her->SendCode(1, 0x1234, 0x5678, true));
  EXPECT_EQ(core::Crc8(frame), 0) << "the random byte is covered by the CRC";

  // Without a device nothing answers. SendCode gives up after 200 to 300 ms, much sooner than
  // Command's 2000 ms.
  port->Device = nullptr;
  const rtl::TDateTime start = Now();
  EXPECT_FALSE(her->SendCode(1, 0x1234, 0x5678, false));
  EXPECT_GE(MsSince(start), 200);
  EXPECT_LT(MsSince(start), 300);
}

// EnterProgrammMode sends 0xFA, turns RTS off first, then polls the modem status. It succeeds only
// when exactly DSR is set, so DSR with CTS fails, and every failure takes at least 1000 ms.
TEST_F(HerTest, EnterProgrammModeWaitsForExactlyDsr) {
  const struct {
    const char *what;
    uint8_t status;
    int fromMs; // the status shows from this many ms after the command
    bool ok;
  } cases[] = {
      {"DSR at once", serial::MS_DSR_ON, 0, true},
      {"DSR after 300 ms", serial::MS_DSR_ON, 300, true},
      {"DSR never", 0, 0, false},
      {"DSR and CTS", serial::MS_DSR_ON | serial::MS_CTS_ON, 0, false},
  };
  for (const auto &c : cases) {
    const rtl::TDateTime start = Now();
    // The fake modem status stays 0 until fromMs have passed since the case started.
    port->Modem = [&] { return MsSince(start) >= c.fromMs ? c.status : uint8_t(0); };
    port->Lines.clear();
    EXPECT_EQ(her->EnterProgrammMode(), c.ok) << c.what;
    EXPECT_EQ(LastSent(), Bytes{0xFA}) << c.what;
    ASSERT_FALSE(port->Lines.empty()) << c.what;
    EXPECT_EQ(port->Lines[0].line, "RTS") << c.what;
    EXPECT_FALSE(port->Lines[0].on) << c.what;
    if (!c.ok) {
      EXPECT_GE(MsSince(start), 1000) << c.what;
    }
  }
}

// Every wait and every duration reported to OnChangeState runs on the monotonic clock: the date
// and time set back or forth by an hour (summer time) or a day halfway through a wait changes
// neither how long it lasts, nor how it ends, nor what it reports.
TEST_F(HerTest, AChangeOfTheDateAndTimeLeavesEveryWaitAsItWas) {
  using namespace std::chrono_literals;
  using Reports = std::vector<std::pair<Tstates, int>>;
  Reports reports;
  her->OnChangeState = [&](Tstates state, int, int tim) { reports.emplace_back(state, tim); };
  // DSR alone from `after` on, measured from the moment the case is arranged; never without it.
  const auto dsr = [&](std::optional<std::chrono::milliseconds> after) {
    // after is copied because the lambda outlives this call of dsr.
    return [&, after] {
      const std::chrono::milliseconds from = clock.Monotonic()();
      // from and after are copied because Modem is polled long after the arrange function has
      // returned.
      port->Modem = [&, from, after] {
        return after && clock.Monotonic()() - from >= *after ? serial::MS_DSR_ON : uint8_t(0);
      };
    };
  };
  const struct {
    const char *what;
    std::function<void()> arrange;
    std::function<bool()> wait;
    bool ok;
  } cases[] = {
      {"a reply that never comes", [&] { port->Device = nullptr; },
       [&] { return her->Command("$01;$F0", 5); }, false},
      {"DSR after 700 ms", dsr(700ms), [&] { return her->EnterProgrammMode(); }, true},
      {"DSR that never shows", dsr(std::nullopt), [&] { return her->EnterProgrammMode(); }, false},
      {"the adapter's power cycle", [] {}, [&] { return her->Start(); }, true},
      {"a terminal that connects on the third try", [&] { tld.ConnectRefusals = 2; },
       [&] { return her->Ping(); }, true},
      {"a page of a chip that is not there", [&] { adapter.Chip = nullptr; },
       [&] { return her->OffWritePage(3, ChipPage{1}); }, false},
  };
  struct TRun {
    bool ok;
    std::chrono::milliseconds length;
    Reports reports;
  };
  for (const auto &c : cases) {
    // The case waits with the date and time changed by `change` after `at`.
    const auto run = [&](std::chrono::milliseconds change, std::chrono::milliseconds at) {
      // Each run restores the adapter, the chip and a silent modem, because earlier cases remove
      // the device or the chip.
      adapter.Attach(*port);
      adapter.Chip = &chip;
      port->Modem = [] { return uint8_t(0); };
      c.arrange();
      reports.clear();
      // The date and time jump once, at the given moment of the monotonic clock.
      clock.ChangeDateTimeAfter(at, change);
      const rtl::TDateTime date = clock.Clock()();
      const std::chrono::milliseconds start = clock.Monotonic()();
      const bool ok = c.wait();
      // The length is taken on the monotonic clock, so a jump of the date and time cannot enter
      // it.
      const TRun result{ok, clock.Monotonic()() - start, reports};
      // Within a second: the date and time gathers the rounding of its many small steps.
      EXPECT_NEAR((clock.Clock()() - date) * rtl::MSecsPerDay,
                  static_cast<double>((result.length + change).count()), 1000)
          << c.what << ": the date and time changed within the wait";
      return result;
    };
    // The run without a change sets the result, the length and the reports that every changed run
    // must repeat.
    const TRun unchanged = run(0ms, 0ms);
    EXPECT_EQ(unchanged.ok, c.ok) << c.what;
    for (const std::chrono::milliseconds change : {-1h, 1h, -24h, 24h}) {
      // The jump falls at half the unchanged length, so it lands inside the wait, including waits
      // that end early.
      const TRun changed = run(change, unchanged.length / 2);
      EXPECT_EQ(changed.ok, unchanged.ok) << c.what << ", changed by " << change.count() << " ms";
      EXPECT_EQ(changed.length, unchanged.length)
          << c.what << ", changed by " << change.count() << " ms";
      EXPECT_EQ(changed.reports, unchanged.reports)
          << c.what << ", changed by " << change.count() << " ms";
    }
  }
}

// Port 3 is held elsewhere and port 1 is the fixture's own open port, and both give 0. Port 2
// gives 1 and port 9 gives 2. Probing must not close or reopen port 1, which the adapter query
// afterwards proves.
TEST_F(HerTest, GetPortStateLeavesTheOpenPortAlone) {
  port->HeldElsewhere = {3};
  const struct { uint8_t number, state; } cases[] = {{2, 1}, {9, 2}, {3, 0}, {1, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(her->GetPortState(c.number), c.state) << int(c.number);
  EXPECT_EQ(port->OpenNumber, 1);
  EXPECT_TRUE(her->CisloAdapteru());
}

// Start reopens the configured port at the set baud rate. Each OnChangeState report carries i = 0
// and a time: stop at 505 and start at 1305.
TEST_F(HerTest, StartPowerCyclesTheAdapter) {
  std::vector<std::pair<Tstates, int>> reports;
  her->OnChangeState = [&](Tstates state, int i, int tim) {
    EXPECT_EQ(i, 0);
    reports.emplace_back(state, tim);
  };
  her->SetBaudRate(19200);
  const rtl::TDateTime start = Now();
  port->Lines.clear();
  ASSERT_TRUE(her->Start());
  EXPECT_EQ(port->OpenNumber, 1);
  EXPECT_EQ(port->Baud, 19200);
  EXPECT_EQ(reports, (std::vector<std::pair<Tstates, int>>{{Tstates::stStopState, 505},
                                                           {Tstates::stStartState, 1305}}));
  // Off on the old port, off on the new one, then both lines on after 505 ms.
  ASSERT_EQ(port->Lines.size(), 6u);
  const auto last = port->Lines.end() - 2;
  EXPECT_TRUE(last[0].on && last[1].on);
  EXPECT_EQ(last[0].line, "RTS");
  EXPECT_EQ(last[1].line, "DTR");
  // The time is rounded to whole milliseconds from the day fraction.
  EXPECT_EQ(static_cast<int>(std::lround((last[0].at - start) * rtl::MSecsPerDay)), 505);

  reports.clear();
  // Start2 reports the same two states, but it needs an open port. After Stop closes it, with the
  // last line change turning a line off, Start2 fails.
  ASSERT_TRUE(her->Start2());
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_TRUE(her->Stop());
  EXPECT_EQ(port->OpenNumber, 0);
  EXPECT_FALSE(port->Lines.back().on);
  EXPECT_FALSE(her->Start2()) << "no port is open";
}

// Each fault must make Start return false instead of raising.
TEST_F(HerTest, StartFailsInsteadOfRaising) {
  const struct {
    const char *what;
    std::function<void()> breakIt;
  } cases[] = {
      {"no such port", [&] { her->SetComPort(9); }},
      {"lines cannot be driven", [&] { port->LineResult = serial::TLineResult::NoModemLines; }},
      {"settings refused", [&] { port->ConfigureResult = serial::TConfigureResult::ApplyFailed; }},
      {"settings unreadable",
       [&] { port->ConfigureResult = serial::TConfigureResult::SettingsUnreadable; }},
      {"close fails", [&] { port->CloseFails = true; }},
  };
  for (const auto &c : cases) {
    // Every loop restores all settings first, so only the case's own fault is active.
    her->SetComPort(1);
    port->LineResult = serial::TLineResult::Done;
    port->ConfigureResult = serial::TConfigureResult::Applied;
    port->CloseFails = false;
    c.breakIt();
    EXPECT_FALSE(her->Start()) << c.what;
  }
}

TEST_F(HerTest, PortFaultsRaiseTheirMessages) {
  // Only DTR fails on this port, so RTS succeeds and the calls reach the DTR messages.
  struct DtrFails : testsupport::TFakeSerialPort {
    using TFakeSerialPort::TFakeSerialPort;
    serial::TLineResult SetDtr(bool) override { return serial::TLineResult::Failed; }
  };
  THer dtr(std::make_unique<DtrFails>(clock));
  dtr.SetComPort(1);
  const struct {
    const char *what;
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {"RTS on", [&] { her->RtsDtr(true); }, "Chyba RTS_ON "},
      {"RTS off", [&] { her->PowerOff(); }, "Chyba RTS OFF"},
      {"DTR on", [&] { dtr.PowerOn(); }, "chyba DTR_ON"},
      {"DTR off", [&] { dtr.RtsDtr(false); }, "Chyba DTR OFF"},
      {"settings", [&] { her->setBaud(57600); }, "Chyba pri SetCommState"},
      {"close", [&] { her->CloseApiPort(); }, "Nelze uzavrit port"},
  };
  // These faults apply only to the fixture's port, not to the one used by dtr.
  port->LineResult = serial::TLineResult::Failed;
  port->ConfigureResult = serial::TConfigureResult::ApplyFailed;
  port->CloseFails = true;
  for (const auto &c : cases)
    EXPECT_EQ(testsupport::MessageOf(c.call), c.message) << c.what;
  EXPECT_FALSE(dtr.Stop()) << "Stop turns the fault into false";
}

// Writes that put out 0 or -1 bytes are retried, and only the write that goes through is recorded.
TEST_F(HerTest, WritesAreRepeatedWhileNothingGoesOut) {
  TBuf buf{};
  port->WriteResults = {0, -1, 0};
  EXPECT_TRUE(her->WriteBuf(buf, 8));
  EXPECT_EQ(port->Writes.size(), 1u);

  // A write of 3 of the 8 bytes raises instead of retrying.
  port->WriteResults = {3};
  EXPECT_EQ(testsupport::MessageOf([&] { her->WriteBuf(buf, 8); }),
            "Pocet zapsanych byte 3 <> (length(fBuf)=8");

  // Writes that keep putting out nothing give up after more than 2000 ms with false.
  port->WriteResults.assign(5000, 0);
  const rtl::TDateTime start = Now();
  EXPECT_FALSE(her->WriteBuf(buf, 8));
  EXPECT_GT(MsSince(start), 2000);
}

TEST_F(HerTest, AFailedReadOfTheStatusRaises) {
  // The status byte is queued and then every read fails, so the failure hits the read of the
  // status.
  port->Device = [&](const Bytes &, std::deque<uint8_t> &answer) {
    answer.push_back(0);
    port->ReadFails = true;
  };
  EXPECT_EQ(testsupport::MessageOf([&] { her->Command("$01;$F0", 5); }),
            "Pri vycitani char, vycteno 0 bytu (False)");
}

} // namespace
} // namespace terminal
