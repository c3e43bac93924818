// The attendance terminals (gates) and their probes held in memory: for a punch's terminal and
// probe, the probe's influence (arrival, departure or none) and the names of both. It also keeps
// the default arrival and departure probes, read from vk.ini [ATTEND] at creation and written to
// morvex.ini [ATTEND] at destruction, and describes the features of one current terminal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/DynamicArrays.h"
#include "core/nc.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace engine {

class ESearchTLD : public rtl::Exception {
  using rtl::Exception::Exception;
};

// The influence of a probe, with the value that TSONDY.VLIV stores for it.
enum class TVliv { bezvlivu = 0, prichod = 1, odchod = 2 };

class TSetVliv {
public:
  TSetVliv(std::initializer_list<TVliv> items) {
    for (TVliv item : items)
      bits_ |= Bit(item);
  }
  bool Contains(TVliv item) const { return (bits_ & Bit(item)) != 0; }

private:
  static unsigned Bit(TVliv item) { return 1u << static_cast<unsigned>(item); }
  unsigned bits_ = 0;
};

// One terminal (so 0) or one probe. The three positions are kept for the default probes only;
// the list entries carry -1 there.
struct RTld {
  int Tid = 0;
  int so = 0;
  int vliv = 0; // the stored VLIV as it stands, any value
  std::string Tld;
  std::string sos;
  int TidIndex = -1;        // 0-based position of the terminal in the terminal table
  int SoIndex = -1;         // 0-based place among the terminal's probes of the same influence
  int SoAbsoluteIndex = -1; // 0-based position among the terminal's probes
  rtl::TDateTime dt = 0;    // kept with a default probe through the INI files
};

// A name with the number it stands for: a terminal with its TID, a probe with its SO.
struct TNameId {
  std::string Name;
  int Id = 0;
  bool operator==(const TNameId &) const = default;
};
using TNameIdList = std::vector<TNameId>;

// Signalled after the current terminal changes, with its listed probes.
using TNotifyChangeTID = std::function<void(rtl::TObject *Sender, const TNameIdList &TSos)>;

class TSearchTLD : public rtl::TObject {
public:
  // Reads the default probes from vk.ini [ATTEND] in folder, where morvex.ini is written at the
  // end; a missing file or key gives 0.
  explicit TSearchTLD(std::filesystem::path folder);
  // Writes the default probes to morvex.ini [ATTEND]. A file that cannot be written is reported
  // as a message on the server, since a destructor must not throw.
  ~TSearchTLD() override;
  TSearchTLD(const TSearchTLD &) = delete;
  TSearchTLD &operator=(const TSearchTLD &) = delete;

  // Rebuilds everything from the active terminals (kTid, ordered by name) and the probes
  // (kSondy, whose master link is left as it was). A probe table without any structure (the
  // table is missing in the database) maps the terminals alone. Raises ESearchTLD when the probes
  // cannot be linked to the terminals on TID, and when the current terminal is gone.
  void LoadFromDb(memtable::TkbmMemTable &kTid, memtable::TkbmMemTable &kSondy);

  // The entry of (Tid, So), So 0 for the terminal itself; false, fTld untouched, when unknown.
  bool getTLD(int Tid, int So, RTld &fTld) const;
  // The terminal's name, or a text that says it is unknown.
  std::string TIDS(int Tid) const;
  // The probe's name, or a text that says which part is unknown.
  std::string TSO(int Tid, int So) const;

  // Makes the terminal current and lists its probes; -1 only clears it. Raises ESearchTLD
  // "Nelze najit branu s indexem %d", leaving no current terminal, when there is no such terminal.
  void setTID(int Value);
  int TID() const { return fiTid; }
  int SO() const { return fiSo; }
  void setSO(int Value) { fiSo = Value; }

  // A copy of the default probe; true when it names a terminal.
  bool getDefPrichod(RTld &defPrichod) const;
  bool getDefOdchod(RTld &defOdchod) const;
  void setDefPrichod(const RTld &Prichod) { fDefPrichod = Prichod; }
  void setDefOdchod(const RTld &Odchod) { fDefOdchod = Odchod; }

  // The TID of the first terminal whose identifier carries the lock's bytes 0..3 as its bytes
  // 3..6, leaving kBrany on that row; -1 when none does.
  int LocateZamek(const core::ShortID &zamek);

  // The default probes when they were taken from the probe list, else 0.
  int PTID() const { return fPTID; }
  int PSO() const { return fPSO; }
  int OTID() const { return fOTID; }
  int OSO() const { return fOSO; }
  // The terminal position of the default arrival probe, -1 when unknown.
  int PTIDIndex() const { return fTidPrichodIndex; }

  // The current terminal.
  const std::string &Brana() const { return fBrana; }
  const std::string &Sonda() const { return fSonda; }
  const std::string &Cislo() const { return fCislo; }
  int TidIndex() const { return fTidIndex; }
  bool OnLine() const { return fOnLine; }
  bool LOnly() const { return fLOnly; }
  bool SecondMedium() const { return fSecondMedium; }
  bool Kredit() const { return fKredit; }
  bool Turniket() const { return fTurniket; }
  bool Active() const { return fActive; }
  bool Casom() const { return fCasom; }
  const std::string &CasomS() const { return fCasomS; }
  int Osobi() const { return fOsobi; }
  const std::string &Osobs() const { return fOsobs; }
  bool Pink() const { return fPink; }
  const std::string &Pinks() const { return fPinkS; }
  bool LED() const { return fLed; }
  const std::string &LEDs() const { return fLedS; }
  bool Rele() const { return fRele; }
  const std::string &ReleS() const { return fReleS; }
  uint8_t DipSwitch() const { return fDipSwitch; }
  rtl::TDateTime DipTime() const { return fDipTime; }
  bool dipUp() const { return fDipUp; }

  // The whole load.
  bool IsEmpty() const { return fIsEmpty; }
  bool IsOnlyOnLine() const { return fIsOnlyOnline; }
  bool IsOnlyOffLine() const { return fIsOnlyOffLine; }
  const TNameIdList &BranyTS() const { return fTIDS; }
  const TNameIdList &SondyS() const { return fsondyS; }
  memtable::TkbmMemTable &kBrany() { return fkBrany; }
  memtable::TkbmMemTable &kSondy() { return fSondy; }

  // The influences that the probe list of the current terminal shows, from the next setTID.
  const TSetVliv &Vliv() const { return fVliv; }
  void setVliv(const TSetVliv &Value) { fVliv = Value; }

  TNotifyChangeTID OnChangeTid;

private:
  void Clear();
  void AddEntry(int n, bool probe, int &arrivals, int &departures);
  void AdoptFirstDefaults();
  void RolujSondy(const TSetVliv &set);
  const RTld *Find(int Tid, int So) const;
  void SaveToIni();

  std::filesystem::path fFolder;
  core::THash2Integer fHash2; // (TID, SO) to the 1-based place in fTldList
  std::vector<RTld> fTldList;
  RTld fDefPrichod, fDefOdchod;
  int fiTid = -1;
  int fiSo = 0;
  int fPTID = 0, fPSO = 0, fOTID = 0, fOSO = 0;
  TNameIdList fTIDS;
  TNameIdList fsondyS;
  std::string fBrana, fSonda, fCislo;
  memtable::TkbmMemTable fkBrany{"fkBrany"};
  memtable::TkbmMemTable fSondy{"fSondy"};
  bool fLinked = false; // fSondy follows fkBrany on TID
  int fTidPrichodIndex = -1;
  TSetVliv fVliv{TVliv::bezvlivu, TVliv::prichod, TVliv::odchod};
  bool fOnLine = false, fIsEmpty = false, fSecondMedium = false;
  bool fIsOnlyOnline = false, fIsOnlyOffLine = false;
  int fOsobi = 0;
  std::string fOsobs;
  bool fCasom = false;
  std::string fCasomS;
  bool fLed = false;
  std::string fLedS;
  bool fPink = false;
  std::string fPinkS;
  bool fRele = false;
  std::string fReleS;
  bool fLOnly = false, fKredit = false, fTurniket = false, fActive = false;
  uint8_t fDipSwitch = 0;
  rtl::TDateTime fDipTime = 0;
  bool fDipUp = false;
  int fTidIndex = -1;
};

} // namespace engine
