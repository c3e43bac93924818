// THer's transfer chips: the header page that names a terminal and an operation, the person
// pages, the event pages that a terminal fills, and the description of what a chip holds. Pages
// go through the chip's scratchpad: write it, read it back, compare, then copy it into memory.
#include "terminal/uHer2.h"

#include <algorithm>
#include <cstring>

#include "core/nc.h"
#include "platform/log/log.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/numtext.h"

namespace terminal {

namespace {

// Page 0 of every header starts with this signature. offInfoChip compares the same bytes to tell a
// header written here from a chip of any other kind.
constexpr char Signature[] = "BRIXO TLDS1 ";
// sizeof counts the terminating null, so the signature fills bytes 0 to 11. That leaves byte 12
// for the operation code.
constexpr size_t SignatureSize = sizeof Signature - 1;
// OffWritePage keeps going while j is at most this value, so the eleventh failed verification ends
// it.
constexpr int MaxErrors = 10;

// The two target-address bytes of a page.
uint8_t TA1(int page) { return static_cast<uint8_t>((page * 32) & 0xFF); }
// TA1 and TA2 split page * 32 into its low and high byte. Page 3 gives 96, so TA1 = $60 and TA2 =
// 0. Page 2047 gives $FFE0, the last page these two bytes can reach.
uint8_t TA2(int page) { return static_cast<uint8_t>((page * 32) >> 8); }

// Filler items, one for each byte the reply is to bring back. FFItems(3) gives "$FF;$FF;$FF".
std::string FFItems(int count) {
  std::string items;
  for (int i = 0; i < count; ++i)
    items += i == 0 ? "$FF" : ";$FF";
  return items;
}

// The count is stored low byte first in bytes 17 and 18, and CountOf reads it back. For example,
// 300 becomes $2C and $01.
void StoreCount(ChipPage &page, int count) {
  page[17] = static_cast<uint8_t>(count & 0xFF);
  page[18] = static_cast<uint8_t>((count >> 8) & 0xFF);
}

int CountOf(const ChipPage &page) { return page[17] | page[18] << 8; }

// The states of a page write.
enum class TPageStep { Write, Read, Compare, Copy, Done };

// These numbers only label the step in the log. The gaps between them are kept as they are.
int StepNumber(TPageStep step) {
  switch (step) {
  case TPageStep::Write:
    return 1;
  case TPageStep::Read:
    return 2;
  case TPageStep::Compare:
    return 4;
  case TPageStep::Copy:
    return 6;
  case TPageStep::Done:
    return 7;
  }
  return 0;
}

} // namespace

// Each byte becomes a "$" hex item, separated by ";", which is the item form StrToBuf parses. A
// page is 32 items.
std::string THer::PageToStr(const ChipPage &page) {
  std::string text;
  for (size_t i = 0; i < page.size(); ++i)
    text += (i == 0 ? "$" : ";$") + core::Hex(page[i]);
  return text;
}

// Resetting fLastPage makes offVyctiUdalost read the chip again instead of trusting bytes that are
// no longer an event page.
void THer::ClearPage() {
  fPage.fill(0);
  fLastPage = -1;
}

// The page goes through the steps write, read back, compare and copy. Two limits end it: more than
// MaxErrors failed verifications, or 10 × fRST_TIMEOUT ms (20 s by default). A failed exchange or
// chip reset does not count as an error, so only the time limit bounds those.
bool THer::OffWritePage(int APageNumber, const ChipPage &Page) {
  si::LogMessage(rtl::Format("OffWritePage -- Start PageNumber=%d !", {APageNumber}));
  const std::chrono::milliseconds started = fHooks.Monotonic();
  const int ta1 = TA1(APageNumber), ta2 = TA2(APageNumber);
  // j counts only a bad ending-and-status byte or a mismatch found by the comparison.
  int j = 0;
  // This byte is kept from the read-back reply and sent again in the copy packet.
  uint8_t endingAndStatus = 0;
  TPageStep step = TPageStep::Write;
  const auto status = [this] { return rtl::IntToStr(fBuf[0]); };
  // The loop ends when either limit runs out.
  while (j <= MaxErrors && MsSince(started) <= 10 * static_cast<int>(fRST_TIMEOUT)) {
    bool error = false;
    // Every step but the comparison starts from a reset of the chip line; a failed reset only
    // repeats the step.
    if (step != TPageStep::Compare && !OffResetChip())
      continue;
    switch (step) {
    case TPageStep::Write:
      // The count 37 is 5 leading items plus the 32 page items. The reply is the status byte only.
      if (Command(rtl::Format("37;$82;$CC;$0F;%d;%d;%s", {ta1, ta2, PageToStr(Page)}), 1))
        step = TPageStep::Read;
      si::LogMessage("stWrite: fBuf[1]" + status());
      break;
    case TPageStep::Read:
      // The ending offset and status byte is read from a reply only: after a failed exchange the
      // buffer holds the command's own bytes.
      if (Command("38;$83;$CC;$AA;" + FFItems(35), 38)) {
        endingAndStatus = fBuf[5];
        // Any value above $1F counts as a failed verification and restarts the sequence from the
        // write.
        if (endingAndStatus > 0x1F)
          error = true;
        else
          step = TPageStep::Compare;
      }
      si::LogMessage("stRead: fBuf[1]" + status());
      break;
    case TPageStep::Compare:
      // No exchange happens in this step. It compares the reply that the read step left in fBuf,
      // which is why this step skips the chip reset.
      if (std::equal(Page.begin(), Page.end(), fBuf.begin() + 6))
        step = TPageStep::Copy;
      else
        error = true;
      si::LogMessage("stCompare: stOff" + rtl::IntToStr(StepNumber(step)));
      break;
    case TPageStep::Copy:
      // The count is 6, and the copy packet repeats the target address and the byte that the read
      // returned. When the copy fails, the sequence goes back to the write after 200 ms without
      // counting an error.
      if (Command(rtl::Format("6;$82;$CC;$55;%d;%d;%d", {ta1, ta2, endingAndStatus}), 1))
        step = TPageStep::Done;
      else {
        fHooks.Sleep(200);
        step = TPageStep::Write;
      }
      si::LogMessage("stWriteHeader: fBuf[1]" + status());
      break;
    // Done is reached only on the pass after the copy. That pass first resets the chip, so true
    // comes back only after that reset succeeds and while both limits still hold.
    case TPageStep::Done:
      return true;
    }
    if (error) {
      ++j;
      step = TPageStep::Write;
      si::LogMessage("Chyby: j=" + rtl::IntToStr(j));
    }
  }
  return false;
}

// The page is zeroed first, so a failed read leaves zeros. The 37 items are 5 leading items and 32
// fillers. The reply is the status byte, four leading bytes, then the page from fBuf[5] to
// fBuf[36].
bool THer::ChipReadPage(int APageNumber, ChipPage &Page) {
  if (!OffResetChip())
    return false;
  Page.fill(0);
  const bool read = Command(
      rtl::Format("37;$83;$CC;$F0;%d;%d;%s", {TA1(APageNumber), TA2(APageNumber), FFItems(32)}),
      37);
  if (read)
    std::copy(fBuf.begin() + 5, fBuf.begin() + 37, Page.begin());
  return read;
}

// A header starts as a cleared page with the signature in bytes 0 to 11. Bytes 3 to 6 of the
// terminal's identifier go into bytes 13 to 16, where offInfoChip and OffVyctiZamek read them.
bool THer::OffSharedSteps() {
  ClearPage();
  ShortID id{};
  // A header for a terminal that cannot be named would send the chip to some other terminal.
  if (!core::StrWideToID8(fCislo, id))
    return false;
  std::memcpy(fPage.data(), Signature, SignatureSize);
  std::copy(id.begin() + 3, id.begin() + 7, fPage.begin() + 13);
  return true;
}

// The CRC goes into bytes 30 and 31, low byte first, and the header is written as page 0.
bool THer::WriteHeader() {
  const uint16_t crc = core::CalcCRC16(fPage.data());
  fPage[30] = static_cast<uint8_t>(crc & 0xFF);
  fPage[31] = static_cast<uint8_t>(crc >> 8);
  const bool written = OffWritePage(0, fPage);
  // The person pages that follow are built in the same buffer and must not inherit header bytes.
  ClearPage();
  return written;
}

// The operation code goes in byte 12 and the relay time in tenths in byte 17. For example, 2.5 s
// is stored as 25, and offInfoChip reads it back as 25 / 10.0.
bool THer::OffsetRele(double tm) {
  int tenths = 0;
  if (!RelayTenths(tm, tenths) || !OffSharedSteps())
    return false;
  fPage[12] = 0x2A;
  fPage[17] = static_cast<uint8_t>(tenths);
  return WriteHeader();
}

// The five clock bytes go into bytes 17 to 21, where offVyctiDatum reads them.
bool THer::offSetTime(rtl::TDateTime tm) {
  if (!OffSharedSteps())
    return false;
  fPage[12] = 0xCA;
  core::SystemTimeTo5Bytes(SystemTimeOf(tm, rtl::DayOfTheWeek(tm)), fPage.data() + 17);
  return WriteHeader();
}

// This header carries only the code in byte 12. offInfoChip reports it as an empty transfer chip.
bool THer::offVymazCip() {
  if (!OffSharedSteps())
    return false;
  fPage[12] = 0xBB;
  return WriteHeader();
}

bool THer::offSetPrenosovy() { return offVymazCip(); }

// The wide layout is used when either option is set. It uses 16-byte records, the flag 1 in byte
// 20 and at most 3584 persons. Otherwise records are 8 bytes and the limit is 7168.
bool THer::offHeader(int PocetDat, TTldOptions options) {
  const bool wide = options.CasoveOmezeni || options.Rele;
  if (PocetDat < 0 || PocetDat > (wide ? MaxPersonsCasom : MaxPersons))
    return false;
  // fPocetDat is set before the header is written, so it holds even when writing the header fails.
  // It bounds the person numbers and marks the last one.
  fPocetDat = PocetDat;
  if (!OffSharedSteps())
    return false;
  fPage[12] = 0xAA;
  StoreCount(fPage, PocetDat);
  fPage[19] = wide ? 16 : 8;
  fPage[20] = wide ? 1 : 0;
  return WriteHeader();
}

// Four 8-byte records share a page, and page 0 is the header. Person 6 lands in slot 1 of page 2.
// A page is written only when slot 3 or the last person is filled, so a page's persons must come
// before that one.
bool THer::offZapisCip(const ShortID &id, int which) {
  // Only the persons the header announced: a record beyond them would never be read, and a
  // number below 1 has no slot at all.
  if (which < 1 || which > fPocetDat)
    return false;
  const int slot = (which - 1) % 4;
  const ShortID wire = PermutID(id);
  // fPage now holds person bytes, not a cached event page.
  fLastPage = -1;
  std::copy(wire.begin(), wire.end(), fPage.begin() + slot * 8);
  if (slot != 3 && which != fPocetDat)
    return true;
  const bool written = OffWritePage((which - 1) / 4 + 1, fPage);
  // Clearing after the write gives the next page, and the unused slots of a short last page,
  // zeros.
  ClearPage();
  return written;
}

// Two 16-byte records share a page. The identifier goes in wire order and the time limits as
// given. Person 5 lands in slot 0 of page 3.
bool THer::offZapisCasom(const ShortID &id, const ShortID &casomB, int Which) {
  if (Which < 1 || Which > fPocetDat)
    return false;
  const int slot = (Which - 1) % 2;
  const ShortID wire = PermutID(id);
  fLastPage = -1;
  std::copy(wire.begin(), wire.end(), fPage.begin() + slot * 16);
  std::copy(casomB.begin(), casomB.end(), fPage.begin() + slot * 16 + 8);
  if (slot != 1 && Which != fPocetDat)
    return true;
  const bool written = OffWritePage((Which - 1) / 2 + 1, fPage);
  ClearPage();
  // After the last person, fPocetDat is -1, so every further call is refused until offHeader runs
  // again.
  if (Which == fPocetDat)
    fPocetDat = -1;
  return written;
}

// The bound here is the table size, not fPocetDat. Person 10 is read from page 3 at offset 8.
bool THer::OffVyctiCip(int Which, ShortID &id) {
  if (Which < 1 || Which > MaxPersons || !OffResetChip())
    return false;
  ChipPage page{};
  if (!ChipReadPage((Which - 1) / 4 + 1, page))
    return false;
  ShortID wire;
  std::copy_n(page.begin() + (Which - 1) % 4 * 8, 8, wire.begin());
  id = PermutID(wire);
  return true;
}

// Person 4 is read from page 2 at offset 16.
bool THer::OffVyctiCipCasom(int Which, ShortID &id, ShortID &casom) {
  ChipPage page{};
  if (Which < 1 || Which > MaxPersonsCasom || !ChipReadPage((Which - 1) / 2 + 1, page))
    return false;
  const auto record = page.begin() + (Which - 1) % 2 * 16;
  ShortID wire;
  std::copy_n(record, 8, wire.begin());
  id = PermutID(wire);
  std::copy_n(record + 8, 8, casom.begin());
  return true;
}

// Six 5-byte cells share a page. Event 13 is slot 0 of page 3 and forces a read. Event 14 then
// uses the cached page. A page counts as read only when two reads of it agree.
bool THer::offVyctiUdalost(int Which, TRRecord &Rec) {
  // Pages from 1 up to the last one a target address can reach.
  constexpr int LastEvent = 2047 * 6;
  if (Which < 1 || Which > LastEvent)
    return false;
  const int page = (Which - 1) / 6 + 1;
  const int slot = (Which - 1) % 6;
  if (slot == 0 || page != fLastPage) {
    // The buffer is about to hold other bytes; until both reads agree it caches no page.
    fLastPage = -1;
    ChipPage again{};
    if (!ChipReadPage(page, fPage) || !ChipReadPage(page, again) || !test2Pages(fPage, again))
      return false;
  }
  fLastPage = page;
  DoConvertUpdate(fPage.data() + slot * 5, Rec);
  return true;
}

// The four identifier bytes that the header names, with the other four bytes zero.
ShortID THer::OffVyctiZamek(const ChipPage &page) const {
  return {page[13], page[14], page[15], page[16], 0, 0, 0, 0};
}

rtl::TDateTime THer::offVyctiDatum(const ChipPage &page) const {
  return core::TimeIn5BytesToDateTime(page.data() + 17, fHooks.Now);
}

// The chip line is reset and the ROM is read, which sets CisloCipu. The line is then reset again
// before page 0 is read.
bool THer::offInfoChip(TChipInfo &ChipInfo) {
  ChipPage page{};
  if (!OffResetChip() || !CtiCip() || !OffResetChip() || !ChipReadPage(0, page))
    return false;
  if (std::memcmp(page.data(), Signature, SignatureSize) != 0)
    return true;
  // The identifier and the gate number are filled in before the switch. For code $8E they are all
  // that changes, and they stay set when an unknown code raises.
  ChipInfo.id8 = OffVyctiZamek(page);
  const std::string b0 = core::Hex(page[13]), b1 = core::Hex(page[14]), b2 = core::Hex(page[15]),
                    b3 = core::Hex(page[16]);
  const std::string g = rtl::Format("(%s,%s,%s,%s)", {b0, b1, b2, b3});
  ChipInfo.eqCisloBrany = rtl::Format("1111.%s%s%s%s", {b0, b1, b2, b3});
  const int count = CountOf(page);
  switch (page[12]) {
  case 0x2A:
    ChipInfo.typ = TChipType::chRele;
    ChipInfo.DobaSepnutiRele = page[17] / 10.0;
    ChipInfo.Popis = rtl::Format("Relé na %d ms do brány", {page[17]});
    break;
  case 0x8E:
    break;
  case 0xAA:
    // offHeader writes the flag in byte 20 together with the record length 16 in byte 19.
    if (page[20] == 1) {
      if (page[19] != 16)
        throw rtl::Exception(
            rtl::Format("Nastaveno časové omezení/relé, ale délka paketu %d<>16", {page[19]}));
      ChipInfo.typ = TChipType::chNastaveniTabulkyCasom;
      ChipInfo.CipyNaZapisCasom = count;
      ChipInfo.Popis = rtl::Format("V chipu %d osob +Casove omezeni pro branu %s", {count, g});
    } else {
      ChipInfo.typ = TChipType::chNastaveniTabulky;
      ChipInfo.CipyNaZapis = count;
      ChipInfo.Popis = rtl::Format("V chipu %d osob pripravenych pro branu %s", {count, g});
    }
    break;
  case 0xBB:
    ChipInfo.typ = TChipType::chPrenosovyPrazdny;
    ChipInfo.Popis =
        rtl::Format("Přenosový čip prázdný. Připraveno k vyčítání událostí z brány %s", {g});
    break;
  case 0xBC:
    ChipInfo.typ = TChipType::chPrenosovyZaplneny;
    ChipInfo.Udalosti = count;
    ChipInfo.Popis = rtl::Format("Zaplněno %d ", {count});
    break;
  case 0xCA:
    ChipInfo.typ = TChipType::chCasovy;
    ChipInfo.NastavenyCas = offVyctiDatum(page);
    ChipInfo.Popis =
        rtl::Format("Nastav čas %s do brány: %s", {rtl::DateTimeToStr(ChipInfo.NastavenyCas), g});
    break;
  default:
    throw rtl::Exception(rtl::Format("Neznamy kod operace %d prenosoveho cipu", {page[12]}));
  }
  return true;
}

// Here the five letters take bytes 12 to 16 and the identifier bytes move to 17 to 20. offInfoChip
// raises for such a chip, because its switch lists no case for the letter in byte 12.
bool THer::OffSharedSPassSteps(const std::string &ATldNumber) {
  ClearPage();
  ShortID id{};
  if (!core::StrWideToID8(ATldNumber, id))
    return false;
  std::memcpy(fPage.data(), Signature, SignatureSize);
  std::memcpy(fPage.data() + 12, "QTLDT", 5);
  std::copy(id.begin() + 3, id.begin() + 7, fPage.begin() + 17);
  return WriteHeader();
}

} // namespace terminal
