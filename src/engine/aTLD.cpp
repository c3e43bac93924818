// The terminal and probe list: loading from the data module's tables, the lookups of the shift
// evaluator, the current terminal and the default probes kept in the INI files.
#include "engine/aTLD.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "platform/ini/inifile.h"
#include "platform/rtl/dialogs.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/strutils.h"

namespace engine {

namespace {

constexpr std::string_view Section = "ATTEND";

// A default probe is kept under three keys: the prefix ("P" arrival, "O" departure) followed by
// TID, SO and DT.
RTld ReadDefault(const ini::TIniFile &ini, const std::string &prefix) {
  RTld def;
  def.Tid = ini.ReadInteger(Section, prefix + "TID", 0);
  def.so = ini.ReadInteger(Section, prefix + "SO", 0);
  def.dt = ini.ReadFloat(Section, prefix + "DT", 0);
  def.SoAbsoluteIndex = 0;
  return def;
}

void WriteDefault(ini::TIniFile &ini, const std::string &prefix, const RTld &def) {
  ini.WriteInteger(Section, prefix + "TID", def.Tid);
  ini.WriteInteger(Section, prefix + "SO", def.so);
  ini.WriteFloat(Section, prefix + "DT", def.dt);
}

bool Names(const RTld &def, const RTld &entry) {
  return def.Tid == entry.Tid && def.so == entry.so;
}

int IntField(memtable::TkbmMemTable &table, std::string_view name) {
  return static_cast<int>(table.FieldByName(name).AsInteger());
}

std::string TextField(memtable::TkbmMemTable &table, std::string_view name) {
  return table.FieldByName(name).AsString();
}

} // namespace

TSearchTLD::TSearchTLD(std::filesystem::path folder) : fFolder(std::move(folder)) {
  const ini::TIniFile ini(fFolder / "vk.ini");
  fDefPrichod = ReadDefault(ini, "P");
  fDefOdchod = ReadDefault(ini, "O");
}

TSearchTLD::~TSearchTLD() {
  try {
    SaveToIni();
  } catch (const std::exception &e) {
    rtl::ShowMessage(e.what());
  }
}

void TSearchTLD::SaveToIni() {
  ini::TIniFile ini(fFolder / "morvex.ini");
  WriteDefault(ini, "P", fDefPrichod);
  WriteDefault(ini, "O", fDefOdchod);
}

void TSearchTLD::Clear() {
  fHash2.Clear();
  fTldList.clear();
  fsondyS.clear();
  fSondy.SetMasterSource(nullptr);
  fLinked = false;
}

void TSearchTLD::LoadFromDb(memtable::TkbmMemTable &kTid, memtable::TkbmMemTable &kSondy) {
  const int remembered = fiTid;
  fTidIndex = -1;
  Clear();

  // Under its link kSondy shows the probes of one terminal only; the copy takes them all.
  memtable::TkbmMemTable *const master = kSondy.MasterSource();
  kSondy.SetMasterSource(nullptr);
  try {
    fkBrany.LoadFromDataSet(kTid, memtable::mtcpoStructure | memtable::mtcpoProperties);
    fSondy.LoadFromDataSet(kSondy, memtable::mtcpoStructure | memtable::mtcpoProperties);
  } catch (...) {
    kSondy.SetMasterSource(master);
    throw;
  }
  kSondy.SetMasterSource(master);

  // A probe table that never loaded has no fields and gives no probes. One that did must link on
  // TID, or every terminal would own every probe.
  if (fSondy.FieldCount() > 0) {
    if (fkBrany.FindField("TID") == nullptr || fSondy.FindField("TID") == nullptr)
      throw ESearchTLD(
          rtl::Format("Neni definovana Master->Detail vazba mezi Brana (%s) -> Sondy (%s)",
                      {kTid.Name, kSondy.Name}));
    fSondy.SetMasterSource(&fkBrany);
    fSondy.SetMasterFields("TID");
    fSondy.SetDetailFields("TID");
    fLinked = true;
  }

  fTidPrichodIndex = -1;
  fTIDS.clear();
  fIsEmpty = fkBrany.IsEmpty();
  fIsOnlyOnline = true;
  fIsOnlyOffLine = true;
  int n = 1;
  int t = 0;
  for (fkBrany.First(); !fkBrany.Eof(); fkBrany.Next(), ++t) {
    const int online = IntField(fkBrany, "TLTI");
    if (online > 0)
      fIsOnlyOffLine = false;
    else if (online == 0)
      fIsOnlyOnline = false;

    int arrivals = 0;
    int departures = 0;
    AddEntry(n++, false, arrivals, departures);
    fTIDS.push_back({TextField(fkBrany, "Tlds"), IntField(fkBrany, "TID")});
    if (!fLinked)
      continue;
    int p = 0;
    for (fSondy.First(); !fSondy.Eof(); fSondy.Next(), ++p) {
      AddEntry(n++, true, arrivals, departures);
      const RTld &entry = fTldList.back();
      if (Names(fDefPrichod, entry)) {
        fDefPrichod.SoIndex = arrivals - 1;
        fDefPrichod.SoAbsoluteIndex = p;
        fDefPrichod.TidIndex = t;
        fTidPrichodIndex = t;
      }
      if (Names(fDefOdchod, entry)) {
        fDefOdchod.SoIndex = departures - 1;
        fDefOdchod.SoAbsoluteIndex = p;
        fDefOdchod.TidIndex = t;
      }
    }
  }
  AdoptFirstDefaults();

  if (remembered >= 0) {
    setTID(remembered);
  } else if (!fkBrany.IsEmpty()) {
    fkBrany.First();
    setTID(IntField(fkBrany, "TID"));
  }
}

void TSearchTLD::AddEntry(int n, bool probe, int &arrivals, int &departures) {
  RTld entry;
  entry.Tid = IntField(fkBrany, "TID");
  entry.so = probe ? IntField(fSondy, "SO") : 0;
  entry.Tld = TextField(fkBrany, "Tlds");
  entry.sos = rtl::IntToStr(n + 1) + ">>";
  if (entry.so > 0) {
    entry.vliv = IntField(fSondy, "VLIV");
    entry.sos = TextField(fSondy, "SOS");
  }
  fHash2.SetValue(entry.Tid, entry.so, n);

  if (entry.vliv == static_cast<int>(TVliv::prichod)) {
    ++arrivals;
    if (fDefPrichod.Tid <= 0) {
      fDefPrichod = entry;
      fPTID = entry.Tid;
      fPSO = entry.so;
    }
  } else if (entry.vliv == static_cast<int>(TVliv::odchod)) {
    ++departures;
    if (fDefOdchod.Tid <= 0) {
      fDefOdchod = entry;
      fOTID = entry.Tid;
      fOSO = entry.so;
    }
  }
  fTldList.push_back(std::move(entry));
}

// A default named in vk.ini that is not among the loaded probes takes its positions from the
// first probe of its influence, keeping its own TID and SO.
void TSearchTLD::AdoptFirstDefaults() {
  if (!fLinked)
    return;
  int t = 0;
  for (fkBrany.First(); !fkBrany.Eof(); fkBrany.Next(), ++t) {
    int p = 0;
    for (fSondy.First(); !fSondy.Eof(); fSondy.Next(), ++p) {
      const int vliv = IntField(fSondy, "VLIV");
      if (fDefPrichod.TidIndex < 0 && vliv == static_cast<int>(TVliv::prichod)) {
        fDefPrichod.SoIndex = 0;
        fDefPrichod.SoAbsoluteIndex = p;
        fDefPrichod.TidIndex = t;
        fTidPrichodIndex = t;
      }
      if (fDefOdchod.TidIndex < 0 && vliv == static_cast<int>(TVliv::odchod)) {
        fDefOdchod.SoIndex = 0;
        fDefOdchod.SoAbsoluteIndex = p;
        fDefOdchod.TidIndex = t;
      }
    }
  }
}

const RTld *TSearchTLD::Find(int Tid, int So) const {
  const int n = fHash2.GetValue(Tid, So);
  return n > 0 ? &fTldList[n - 1] : nullptr;
}

bool TSearchTLD::getTLD(int Tid, int So, RTld &fTld) const {
  const RTld *entry = Find(Tid, So);
  if (entry == nullptr)
    return false;
  fTld = *entry;
  return true;
}

std::string TSearchTLD::TIDS(int Tid) const {
  const RTld *terminal = Find(Tid, 0);
  return terminal != nullptr ? terminal->Tld
                             : rtl::Format("Brana s indexem %d NEBYLA nalezena ", {Tid});
}

std::string TSearchTLD::TSO(int Tid, int So) const {
  if (const RTld *probe = Find(Tid, So))
    return probe->sos;
  if (const RTld *terminal = Find(Tid, 0))
    return rtl::Format("%s[%d] nepopsaná", {terminal->Tld, So});
  return rtl::Format("Index pro [Brana,Sonda]=[%d,%d] NEBYL nalezen", {Tid, So});
}

void TSearchTLD::setTID(int Value) {
  fiTid = Value;
  if (Value == -1)
    return;
  if (fkBrany.FindField("TID") == nullptr || !fkBrany.Locate("TID", {int64_t{Value}})) {
    fiTid = -1;
    throw ESearchTLD(rtl::Format("Nelze najit branu s indexem %d", {Value}));
  }
  fTidIndex = fkBrany.RecNo() - 1;

  fBrana = TextField(fkBrany, "Tlds");
  fCislo = TextField(fkBrany, "Tldss");
  fOnLine = IntField(fkBrany, "TLTI") > 0;
  fSecondMedium = IntField(fkBrany, "SECMEDIUM") > 0;
  // The sixth of the twelve serial digits of the identifier "FF-SSSSSSSSSSSS*CC".
  fLOnly = fCislo.size() > 8 && fCislo[8] == '0';
  fKredit = IntField(fkBrany, "KREDIT") > 0;
  fTurniket = IntField(fkBrany, "TURNIKET") > 0;
  fActive = IntField(fkBrany, "ACTIVE") > 0;
  fCasom = IntField(fkBrany, "CASOM") > 0;
  fCasomS = TextField(fkBrany, "CASOMS");
  fOsobi = IntField(fkBrany, "OSOBI");
  fOsobs = TextField(fkBrany, "OSOBS");
  fLed = IntField(fkBrany, "LED") > 0;
  fLedS = TextField(fkBrany, "LEDS");
  fRele = IntField(fkBrany, "RELE") > 0;
  fReleS = TextField(fkBrany, "RELES");
  fPink = IntField(fkBrany, "PINK") > 0;
  fPinkS = TextField(fkBrany, "PINKS");
  fDipSwitch = static_cast<uint8_t>(IntField(fkBrany, "DIPSWITCH"));
  fDipTime = fkBrany.FieldByName("SWTIME").AsDateTime();
  fDipUp = IntField(fkBrany, "DIP6") > 0;

  RolujSondy(fVliv);
  if (OnChangeTid)
    OnChangeTid(this, fsondyS);
}

// Lists the current terminal's probes of the influences in set; a probe without influence needs
// a name, and influences above departure are never listed.
void TSearchTLD::RolujSondy(const TSetVliv &set) {
  fsondyS.clear();
  if (fLinked)
    for (fSondy.First(); !fSondy.Eof(); fSondy.Next()) {
      const int vliv = IntField(fSondy, "VLIV");
      const std::string sos = TextField(fSondy, "SOS");
      if ((vliv == static_cast<int>(TVliv::prichod) && set.Contains(TVliv::prichod)) ||
          (vliv == static_cast<int>(TVliv::odchod) && set.Contains(TVliv::odchod)) ||
          (vliv < 1 && set.Contains(TVliv::bezvlivu) && !rtl::Trim(sos).empty()))
        fsondyS.push_back({sos, IntField(fSondy, "SO")});
    }
  if (!fsondyS.empty())
    fSonda = fsondyS.front().Name;
}

bool TSearchTLD::getDefPrichod(RTld &defPrichod) const {
  defPrichod = fDefPrichod;
  return fDefPrichod.Tid >= 1;
}

bool TSearchTLD::getDefOdchod(RTld &defOdchod) const {
  defOdchod = fDefOdchod;
  return fDefOdchod.Tid >= 1;
}

int TSearchTLD::LocateZamek(const core::ShortID &zamek) {
  if (fkBrany.FindField("Tldss") == nullptr)
    return -1;
  for (fkBrany.First(); !fkBrany.Eof(); fkBrany.Next()) {
    // Each terminal starts from zero bytes, so that an identifier that does not parse to its end
    // never borrows bytes of the terminal before it.
    core::ShortID id{};
    (void)core::StrWideToID8(TextField(fkBrany, "Tldss"), id);
    if (std::equal(zamek.begin(), zamek.begin() + 4, id.begin() + 3))
      return IntField(fkBrany, "TID");
  }
  return -1;
}

} // namespace engine
