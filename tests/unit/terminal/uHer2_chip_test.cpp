// Transfer chips: the header and person pages written through the scratchpad of the simulated
// 1-Wire chip, the event pages read back, and the description of what a chip holds.
#include "terminal/uHer2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "herfixture.h"
#include "platform/rtl/exceptions.h"

namespace terminal {
namespace {

using testsupport::Bytes;
using testsupport::HerTest;

// The range from..from+count must lie within the page.
Bytes Part(const ChipPage &page, size_t from, size_t count) {
  return Bytes(page.begin() + from, page.begin() + from + count);
}

class HerChipTest : public HerTest {
protected:
  // How many packets of one 1-Wire function (the byte after skip ROM) went out.
  int Sent(uint8_t function) const {
    // p[0] is the count byte and p[1] the adapter command, so skip ROM sits at index 2 and the
    // function at index 3.
    int count = 0;
    for (const Bytes &p : adapter.Packets)
      count += p.size() > 3 && p[2] == 0xCC && p[3] == function;
    return count;
  }
  // A header page as a terminal or another program might have left it.
  void PutHeader(uint8_t code, std::initializer_list<uint8_t> data) {
    ChipPage &page = chip.Pages[0];
    // The first 12 bytes hold the signature text and byte 12 the operation code. Bytes 13-16 hold
    // identifier bytes 3 to 6 of the test terminal, and the data starts at byte 17.
    std::memcpy(page.data(), "BRIXO TLDS1 ", 12);
    page[12] = code;
    const uint8_t target[4] = {0x0A, 0x1B, 0x2C, 0x3D};
    std::copy(target, target + 4, page.begin() + 13);
    std::copy(data.begin(), data.end(), page.begin() + 17);
  }
  // Puts event n (1-based) into the chip's event pages.
  void PutEvent(int n, const Bytes &cell) {
    // Events are 5 bytes each, six to a page, starting at page 1: event 7 lands at page 2 offset
    // 0, and event 8 at page 2 offset 5.
    std::copy(cell.begin(), cell.end(), chip.Pages[(n - 1) / 6 + 1].begin() + (n - 1) % 6 * 5);
  }
};

TEST_F(HerChipTest, HeaderOfAPersonTable) {
  // Bytes 17-18 hold the person count little-endian and byte 19 the record length. That length is
  // 8 for a plain table and 16 (0x10) with time limits or relay, in which case byte 20 is 1.
  const struct {
    TTldOptions options;
    Bytes data;
  } cases[] = {
      {{}, {0x05, 0x00, 0x08, 0x00}},
      {{.CasoveOmezeni = true}, {0x05, 0x00, 0x10, 0x01}},
      {{.Rele = true}, {0x05, 0x00, 0x10, 0x01}},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(her->offHeader(5, c.options));
    const ChipPage &page = chip.Pages[0];
    EXPECT_EQ(std::string(page.begin(), page.begin() + 12), "BRIXO TLDS1 ");
    EXPECT_EQ(Part(page, 12, 5), (Bytes{0xAA, 0x0A, 0x1B, 0x2C, 0x3D}));
    EXPECT_EQ(Part(page, 17, 4), c.data);
    EXPECT_EQ(Part(page, 21, 9), Bytes(9, 0));
    // Bytes 30-31 carry the page's CRC16, low byte first.
    EXPECT_EQ(page[30] | page[31] << 8, core::CalcCRC16(page.data()));
  }
  // Pins the stored CRC bytes of the default five-person header, beyond their agreement with
  // CalcCRC16.
  ASSERT_TRUE(her->offHeader(5, {}));
  EXPECT_EQ(Part(chip.Pages[0], 30, 2), (Bytes{0xA8, 0x75}));
}

TEST_F(HerChipTest, PersonPagesOfEightByteRecords) {
  // The identifiers differ in byte 1 only.
  const auto id = [](uint8_t n) { return ShortID{0x01, n, 0, 0, 0, 0, 0x22, 0x33}; };
  ASSERT_TRUE(her->offHeader(5, {}));
  // Person records start on page 1, four 8-byte records to a page, and page 1 is copied only once,
  // after the fourth record.
  for (uint8_t n = 1; n <= 4; ++n)
    ASSERT_TRUE(her->offZapisCip(id(n), n));
  EXPECT_EQ(chip.PageCopies[1], 1);
  EXPECT_EQ(chip.PageCopies[2], 0);
  // Person 5 is the last one the header announced, so page 2 is copied with just one record in it.
  ASSERT_TRUE(her->offZapisCip(id(5), 5));
  EXPECT_EQ(chip.PageCopies[2], 1);
  // On the chip, bytes 1 and 6 of a record are exchanged: person 2's 01 02 .. 22 33 is stored as
  // 01 22 .. 02 33.
  EXPECT_EQ(Part(chip.Pages[1], 8, 8), (Bytes{0x01, 0x22, 0, 0, 0, 0, 2, 0x33}));
  EXPECT_EQ(Part(chip.Pages[2], 0, 8), (Bytes{0x01, 0x22, 0, 0, 0, 0, 5, 0x33}));
  // The rest of a partly filled last page is written as zeros.
  EXPECT_EQ(Part(chip.Pages[2], 8, 24), Bytes(24, 0));
  // Reading back undoes the exchange.
  for (uint8_t n = 1; n <= 5; ++n) {
    ShortID back{};
    EXPECT_TRUE(her->OffVyctiCip(n, back));
    EXPECT_EQ(back, id(n));
  }
}

TEST_F(HerChipTest, ASinglePersonPageCarriesNoHeaderBytes) {
  // With a single person, page 1 holds just that record, followed by zeros.
  ASSERT_TRUE(her->offHeader(1, {}));
  ASSERT_TRUE(her->offZapisCip(ShortID{1, 2, 3, 4, 5, 6, 7, 8}, 1));
  EXPECT_EQ(Part(chip.Pages[1], 8, 24), Bytes(24, 0));
}

TEST_F(HerChipTest, PersonPagesWithTimeLimits) {
  const ShortID limits = {9, 8, 7, 6, 5, 4, 3, 2};
  // Time-limit records take 16 bytes, two to a page: persons 1 and 2 fill page 1, and person 3
  // fills half of page 2.
  ASSERT_TRUE(her->offHeader(3, {.CasoveOmezeni = true}));
  for (uint8_t n = 1; n <= 3; ++n)
    ASSERT_TRUE(her->offZapisCasom(ShortID{0x01, n, 0, 0, 0, 0, 0, 0x33}, limits, n));
  EXPECT_EQ(chip.PageCopies[1], 1);
  EXPECT_EQ(chip.PageCopies[2], 1);
  EXPECT_EQ(Part(chip.Pages[2], 16, 16), Bytes(16, 0));
  ShortID id{}, casom{};
  EXPECT_TRUE(her->OffVyctiCipCasom(3, id, casom));
  EXPECT_EQ(id, (ShortID{0x01, 3, 0, 0, 0, 0, 0, 0x33}));
  EXPECT_EQ(casom, limits);
  EXPECT_FALSE(her->offZapisCasom(id, limits, 4)) << "the announced table is complete";
}

TEST_F(HerChipTest, NumbersOutsideTheTableAreRefused) {
  ASSERT_TRUE(her->offHeader(5, {}));
  // None of these calls may send a packet or change page 1.
  const size_t sent = adapter.Packets.size();
  const ChipPage before = chip.Pages[1];
  // 7168 records of 8 bytes and 3584 of 16 bytes both fill 57344 bytes, so one more of either is
  // refused. The relay time goes in tenths, so 25.6 would be 256, beyond a byte.
  const struct {
    const char *what;
    std::function<bool()> call;
  } cases[] = {
      {"person 0", [&] { return her->offZapisCip(ShortID{}, 0); }},
      {"person past the header", [&] { return her->offZapisCip(ShortID{}, 6); }},
      {"time limits, person 0", [&] { return her->offZapisCasom(ShortID{}, ShortID{}, 0); }},
      {"table too long", [&] { return her->offHeader(7169, {}); }},
      {"table with limits too long", [&] { return her->offHeader(3585, {.Rele = true}); }},
      {"negative table", [&] { return her->offHeader(-1, {}); }},
      {"relay beyond a byte", [&] { return her->OffsetRele(25.6); }},
      {"event 0",
       [&] {
         TRRecord rec;
         return her->offVyctiUdalost(0, rec);
       }},
  };
  for (const auto &c : cases)
    EXPECT_FALSE(c.call()) << c.what;
  EXPECT_EQ(adapter.Packets.size(), sent);
  EXPECT_EQ(chip.Pages[1], before);
}

TEST_F(HerChipTest, AHeaderForATerminalThatCannotBeNamedIsNotWritten) {
  // Without the dash and asterisk the number is not accepted, so neither a cleared chip nor a pass
  // chip is written and nothing goes out.
  her->SetTldNumber("0100000A1B2C3D4E");
  EXPECT_FALSE(her->offVymazCip());
  EXPECT_FALSE(her->OffSharedSPassSteps("garbage"));
  EXPECT_TRUE(adapter.Packets.empty());
}

TEST_F(HerChipTest, PageWriteRecovers) {
  const ChipPage data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const struct {
    const char *what;
    std::function<void()> fault;
    int scratchpadWrites;
    int atLeastMs;
  } cases[] = {
      {"clean", [] {}, 1, 0},
      {"scratchpad read back wrong", [&] { chip.CorruptScratchpadReads = 1; }, 2, 0},
      {"partial flag in E/S", [&] { chip.StatusOverrides = 1; }, 2, 0},
      {"copy refused once",
       [&] {
         // Answers status 4 to the first copy packet (function 0x55) and passes the rest through.
         adapter.Fault = [refusals = 1](const Bytes &p) mutable -> std::optional<uint8_t> {
           if (p.size() > 3 && p[3] == 0x55 && refusals-- > 0)
             return 4;
           return std::nullopt;
         };
       },
       2, 200},
      {"chip line reset fails twice",
       [&] {
         adapter.Fault = [fails = 2](const Bytes &p) mutable -> std::optional<uint8_t> {
           // {1, 0x80} is a chip line reset with its count byte, and the first two of them get
           // status 1.
           if (p == Bytes{1, 0x80} && fails-- > 0)
             return 1;
           return std::nullopt;
         };
       },
       1, 0},
  };
  // Each case starts from a zeroed page 3, no fault and an empty packet log, so Sent counts only
  // this write.
  for (const auto &c : cases) {
    chip.Pages[3].fill(0);
    adapter.Fault = nullptr;
    adapter.Packets.clear();
    c.fault();
    const rtl::TDateTime start = Now();
    EXPECT_TRUE(her->OffWritePage(3, data)) << c.what;
    EXPECT_EQ(chip.Pages[3], data) << c.what;
    // A bad read-back, a partial E/S or a refused copy each cost one more scratchpad write, while
    // failed line resets do not.
    EXPECT_EQ(Sent(0x0F), c.scratchpadWrites) << c.what;
    // Waits run on the test clock, and a refused copy makes the write take at least 200 ms of it.
    EXPECT_GE(MsSince(start), c.atLeastMs) << c.what;
  }
}

TEST_F(HerChipTest, PageWriteGivesUp) {
  // A scratchpad that never reads back right is given up after 11 writes. An always refused copy
  // and a missing chip both run to at least 20 s of test time and stop before 21 s.
  const struct {
    const char *what;
    std::function<void()> fault;
    int scratchpadWrites; // -1: as many as fit the time
    int atLeastMs;
  } cases[] = {
      {"scratchpad never right", [&] { chip.CorruptScratchpadReads = 1000; }, 11, 0},
      {"copy always refused",
       [&] {
         adapter.Fault = [](const Bytes &p) -> std::optional<uint8_t> {
           return p.size() > 3 && p[3] == 0x55 ? std::optional<uint8_t>(4) : std::nullopt;
         };
       },
       -1, 20000},
      {"no chip", [&] { adapter.Chip = nullptr; }, 0, 20000},
  };
  for (const auto &c : cases) {
    // The faults of the previous case are undone and the chip put back first.
    adapter.Fault = nullptr;
    adapter.Chip = &chip;
    chip.CorruptScratchpadReads = 0;
    adapter.Packets.clear();
    c.fault();
    const rtl::TDateTime start = Now();
    EXPECT_FALSE(her->OffWritePage(3, ChipPage{1})) << c.what;
    // A failed write must leave the chip's page untouched.
    EXPECT_EQ(chip.Pages[3], ChipPage{}) << c.what;
    if (c.scratchpadWrites >= 0) {
      EXPECT_EQ(Sent(0x0F), c.scratchpadWrites) << c.what;
    }
    EXPECT_GE(MsSince(start), c.atLeastMs) << c.what;
    EXPECT_LT(MsSince(start), 21000) << c.what;
  }
}

TEST_F(HerChipTest, PageRead) {
  // Only the first two bytes are set, and the rest stay zero.
  chip.Pages[9] = {0xAB, 0xCD};
  ChipPage page{};
  // Filled with 0x11 so that a read which stores nothing would show.
  page.fill(0x11);
  EXPECT_TRUE(her->ChipReadPage(9, page));
  EXPECT_EQ(page, chip.Pages[9]);
  const Bytes sent = LastSent();
  // The count byte is dropped, leaving five command bytes and 32 read slots, 37 in all.
  ASSERT_EQ(sent.size(), 37u);
  // Page 9 starts at $0120; 32 read slots follow.
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), (Bytes{0x83, 0xCC, 0xF0, 0x20, 0x01}));
  EXPECT_EQ(Bytes(sent.begin() + 5, sent.end()), Bytes(32, 0xFF));

  // Status 2 to every memory read.
  adapter.Fault = [](const Bytes &p) -> std::optional<uint8_t> {
    return p.size() > 3 && p[3] == 0xF0 ? std::optional<uint8_t>(2) : std::nullopt;
  };
  page.fill(0x11);
  EXPECT_FALSE(her->ChipReadPage(9, page));
  // On failure the page is cleared, not left with the 0x11 it held.
  EXPECT_EQ(page, ChipPage{});
}

TEST_F(HerChipTest, EventsAreReadOncePerPageAndCheckedTwice) {
  const uint8_t punch[5] = {0x22, 0xA9, 0x03, 0x07, 0x10}; // person 263, probe 1
  // Byte 3 of each event carries its number, so gid comes out as 256 + n and shows which event was
  // decoded.
  for (int n = 1; n <= 8; ++n)
    PutEvent(n, {punch[0], punch[1], punch[2], static_cast<uint8_t>(n), punch[4]});
  TRRecord rec;
  ASSERT_TRUE(her->offVyctiUdalost(7, rec));
  EXPECT_EQ(rec.gid, 256 + 7);
  EXPECT_EQ(rec.so, 1);
  EXPECT_EQ(rec.dip, -1);
  // Event 7 is on page 2, which is read twice and must match both times.
  EXPECT_EQ(chip.PageReads[2], 2);
  ASSERT_TRUE(her->offVyctiUdalost(8, rec));
  EXPECT_EQ(rec.gid, 256 + 8);
  EXPECT_EQ(chip.PageReads[2], 2) << "the page is held";
  // Event 1 is on page 1, so moving to another page reads afresh.
  ASSERT_TRUE(her->offVyctiUdalost(1, rec));
  EXPECT_EQ(chip.PageReads[1], 2);

  // The next read of page 2 is corrupted once, and two differing reads fail the event.
  chip.UnstableReads = 1;
  EXPECT_FALSE(her->offVyctiUdalost(7, rec)) << "two reads that differ";
}

TEST_F(HerChipTest, TheHeldEventPageIsDroppedWhenTheBufferIsReused) {
  for (int n = 1; n <= 12; ++n)
    PutEvent(n, {0x00, 0x21, 0x01, static_cast<uint8_t>(n), 0x00});
  TRRecord rec;
  // Each case does one thing that may change what the held page stands for. Event 2 sits on the
  // same page 1 as event 1, so it must then cost two more page reads.
  const struct {
    const char *what;
    std::function<void()> reuse;
  } cases[] = {
      {"header written", [&] { ASSERT_TRUE(her->offVymazCip()); }},
      {"person record put",
       [&] {
         ASSERT_TRUE(her->offHeader(9, {}));
         ASSERT_TRUE(her->offZapisCip(ShortID{0xEE, 0xEE}, 1));
       }},
      {"page read failed",
       [&] {
         chip.UnstableReads = 1;
         ASSERT_FALSE(her->offVyctiUdalost(7, rec));
       }},
  };
  for (const auto &c : cases) {
    // Event 1 is put back at the start of each case.
    PutEvent(1, {0x00, 0x21, 0x01, 1, 0x00});
    ASSERT_TRUE(her->offVyctiUdalost(1, rec)) << c.what;
    c.reuse();
    const int reads = chip.PageReads[1];
    ASSERT_TRUE(her->offVyctiUdalost(2, rec)) << c.what;
    EXPECT_EQ(rec.gid, 2) << c.what;
    EXPECT_EQ(chip.PageReads[1], reads + 2) << c.what;
  }
}

TEST_F(HerChipTest, WhatAChipHolds) {
  const rtl::TDateTime sunday = rtl::EncodeDate(2024, 3, 3) + rtl::EncodeTime(9, 30, 0, 0);
  const struct {
    const char *what;
    std::function<void()> write;
    TChipType typ;
    std::string popis;
  } cases[] = {
      {"relay", [&] { ASSERT_TRUE(her->OffsetRele(1.5)); }, TChipType::chRele,
       "Relé na 15 ms do brány"},
      {"table", [&] { ASSERT_TRUE(her->offHeader(261, {})); }, TChipType::chNastaveniTabulky,
       "V chipu 261 osob pripravenych pro branu (0A,1B,2C,3D)"},
      {"table with limits", [&] { ASSERT_TRUE(her->offHeader(261, {.CasoveOmezeni = true})); },
       TChipType::chNastaveniTabulkyCasom,
       "V chipu 261 osob +Casove omezeni pro branu (0A,1B,2C,3D)"},
      {"empty transfer chip", [&] { ASSERT_TRUE(her->offSetPrenosovy()); },
       TChipType::chPrenosovyPrazdny,
       "Přenosový čip prázdný. Připraveno k vyčítání událostí z brány (0A,1B,2C,3D)"},
      {"filled transfer chip",
       [&] {
         // A filled transfer chip header whose data bytes 0x2C, 0x01 give 0x012C = 300 events,
         // little-endian.
         PutHeader(0xBC, {0x2C, 0x01});
       },
       TChipType::chPrenosovyZaplneny, "Zaplněno 300 "},
      {"clock", [&] { ASSERT_TRUE(her->offSetTime(sunday)); }, TChipType::chCasovy,
       "Nastav čas 3.3.2024 9:30:00 do brány: (0A,1B,2C,3D)"},
  };
  for (const auto &c : cases) {
    c.write();
    TChipInfo info;
    ASSERT_TRUE(her->offInfoChip(info)) << c.what;
    EXPECT_EQ(info.typ, c.typ) << c.what;
    EXPECT_EQ(info.Popis, c.popis) << c.what;
    // Every case names the test terminal by its identifier bytes 3 to 6.
    EXPECT_EQ(info.eqCisloBrany, "1111.0A1B2C3D") << c.what;
    EXPECT_EQ(info.id8, (ShortID{0x0A, 0x1B, 0x2C, 0x3D, 0, 0, 0, 0})) << c.what;
    // The chip number comes from the chip's ROM through PermutID, whatever the chip holds.
    EXPECT_EQ(her->CisloCipu(), core::CodeToStrWide(THer::PermutID(chip.Rom))) << c.what;
    switch (info.typ) {
    case TChipType::chRele:
      EXPECT_DOUBLE_EQ(info.DobaSepnutiRele, 1.5);
      break;
    case TChipType::chNastaveniTabulky:
      EXPECT_EQ(info.CipyNaZapis, 261);
      break;
    case TChipType::chNastaveniTabulkyCasom:
      EXPECT_EQ(info.CipyNaZapisCasom, 261);
      break;
    case TChipType::chPrenosovyZaplneny:
      EXPECT_EQ(info.Udalosti, 300);
      break;
    case TChipType::chCasovy:
      EXPECT_DOUBLE_EQ(info.NastavenyCas, sunday);
      EXPECT_EQ(chip.Pages[0][21] >> 5, 7) << "Sunday is 7 in a chip";
      break;
    case TChipType::chNastaveniTabulkyRele:
    case TChipType::chPrenosovyPrazdny:
      break;
    }
  }
}

TEST_F(HerChipTest, ChipsItLeavesUndescribed) {
  // An empty message means offInfoChip returns true and leaves the description and type as they
  // were. Otherwise it raises an rtl exception with that message.
  const struct {
    const char *what;
    std::function<void()> put;
    std::string message; // empty: true with the description untouched
  } cases[] = {
      {"another kind of chip", [&] { chip.Pages[0] = {'X'}; }, ""},
      {"code $8E", [&] { PutHeader(0x8E, {}); }, ""},
      {"pass chip", [&] { ASSERT_TRUE(her->OffSharedSPassSteps("02-0000000000AB*CD")); },
       "Neznamy kod operace 81 prenosoveho cipu"},
      {"limits with 8-byte records",
       [&] {
         // Three persons with 8-byte records, but the time-limit flag is set, so the header
         // contradicts itself.
         PutHeader(0xAA, {3, 0, 8, 1});
       },
       "Nastaveno časové omezení/relé, ale délka paketu 8<>16"},
  };
  for (const auto &c : cases) {
    c.put();
    TChipInfo info;
    info.Popis = "untouched";
    info.typ = TChipType::chRele;
    bool ok = false;
    EXPECT_EQ(testsupport::MessageOf([&] { ok = her->offInfoChip(info); }), c.message) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(ok) << c.what;
      EXPECT_EQ(info.Popis, "untouched") << c.what;
      EXPECT_EQ(info.typ, TChipType::chRele) << c.what;
    }
  }
  // Without a chip there is no description, only false.
  adapter.Chip = nullptr;
  TChipInfo info;
  EXPECT_FALSE(her->offInfoChip(info));
}

TEST_F(HerChipTest, PassChipHeader) {
  ASSERT_TRUE(her->OffSharedSPassSteps("02-0000000A0B0C*0D"));
  const ChipPage &page = chip.Pages[0];
  // The signature text runs on to byte 17 on a pass chip, and the data bytes that follow come from
  // the pass terminal's number.
  EXPECT_EQ(std::string(page.begin(), page.begin() + 17), "BRIXO TLDS1 QTLDT");
  EXPECT_EQ(Part(page, 17, 4), (Bytes{0x00, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Part(page, 21, 9), Bytes(9, 0));
  EXPECT_EQ(page[30] | page[31] << 8, core::CalcCRC16(page.data()));
}

TEST(PageToStr, ItemsOfTwoHexDigits) {
  ChipPage page{};
  page[0] = 0x0A;
  page[31] = 0xFF;
  // Each byte is written as $ and two upper-case hex digits, joined by semicolons: 32 items of 3
  // characters plus 31 separators make 127.
  const std::string text = THer::PageToStr(page);
  EXPECT_EQ(text.substr(0, 8), "$0A;$00;");
  EXPECT_EQ(text.substr(text.size() - 4), ";$FF");
  EXPECT_EQ(text.size(), 32u * 4 - 1);
}

} // namespace
} // namespace terminal
