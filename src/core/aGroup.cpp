/*
 * Builds and serves the group and person model for one logged-in user. setLgNum and the reloads
 * run NastavVsechno, which fills the groups table fGT through the shared query fTemp, marks the
 * user's persons in the persons table fOT by setting idZakaz false, and builds the group list fTG.
 * SetPsid then links fOT to the chosen fGT row as its master, builds the person list fOsobyTS and
 * selects the first person through setGID. Each select in fTemp replaces the rows of the previous
 * one, so every loop reads fTemp before the next select runs.
 */
#include "core/aGroup.h"

#include <utility>

#include "platform/log/log.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numtext.h"

namespace core {

namespace {

using memtable::TFieldType;
using memtable::TkbmMemTable;
using memtable::Value;

// CreatePersonItem counts from 1, so at most MaxOsob - 1 persons are listed before the two
// overflow entries.
constexpr int MaxOsob = 1500; // the person list holds fewer entries than this

// Suspends a table's display updates for a scope, also when it is left by an exception.
class ControlsDisabled {
public:
  // Construction and destruction pair one DisableControls with one EnableControls; copying is
  // deleted so that no second object enables the same table again.
  explicit ControlsDisabled(TkbmMemTable &table) : table_(table) { table_.DisableControls(); }
  ~ControlsDisabled() { table_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled &) = delete;
  ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
  TkbmMemTable &table_;
};

// Reads an integer field of the table's current row, narrowed from its 64-bit value to int.
int AsInt(TkbmMemTable &table, std::string_view field) {
  return static_cast<int>(table.FieldByName(field).AsInteger());
}

} // namespace

std::string opDescript(int oper) {
  static const char *const names[] = {
      "None",           "Vložení",        "Modifikace",    "Výmaz",      "Recyklace",
      "Error Roll",     "Bez čipu",       "Změna skupiny", "Změna čipu", "Odebrání čipu",
      "Přiřazení čipu", "Změna příjmení", "Změna jména",   "Změna PID",  "Změna ind. práv",
      "Přidej skupinu", "Edituj skupinu", "Vymaž skupinu"};
  return oper >= 0 && oper < static_cast<int>(std::size(names)) ? names[oper] : "???";
}

// The bound opRemGroup (17) matches the last name of the table, so every value passing this check
// finds its name; any other value gives five question marks, not three.
std::string opDescript(TOsobaOperType oper) {
  const int value = static_cast<int>(oper);
  return value >= 0 && value <= static_cast<int>(TOsobaOperType::opRemGroup) ? opDescript(value)
                                                                             : "?????";
}

// Linear search; when numbers repeat, the first entry wins.
int FindIDIndex(const TItemList &list, int id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Number == id)
      return static_cast<int>(i);
  return -1;
}

// Cuts the last two characters whatever they are, and texts shorter than two give "". Example: "5,
// 7, " becomes "5, 7".
std::string uprav_seznam(std::string_view text) {
  return std::string(text.substr(0, text.size() < 2 ? 0 : text.size() - 2));
}

// fGT holds one row per shown group: PIT autoincrement, PSID group number, name, shift flag, DMAX
// in hours and the EDT and PRHL rights. fOT gets no fields here.
TGroup::TGroup(int lgNum, db::TIBQuery &Temp)
    : fGT(std::make_unique<TkbmMemTable>("fGT")), fOT(std::make_unique<TkbmMemTable>("fOT")),
      fLgNum(lgNum), fTemp(Temp), fOnMultiCreate(std::make_unique<TMultiNotifyEvent>()) {
  fGT->AddFieldDef("PIT", TFieldType::ftAutoInc);
  fGT->AddFieldDef("PSID", TFieldType::ftInteger);
  fGT->AddFieldDef("SKUPINA", TFieldType::ftString, 25);
  fGT->AddFieldDef("SMENY", TFieldType::ftBoolean);
  fGT->AddFieldDef("DMAX", TFieldType::ftFloat);
  fGT->AddFieldDef("EDT", TFieldType::ftInteger);
  fGT->AddFieldDef("PRHL", TFieldType::ftInteger);
  fGT->CreateTable();
}

// fOT is unlinked from fGT as its master and from the pool before either table is closed, and
// every observer of OnMultiCreate is detached.
TGroup::~TGroup() {
  fOT->SetMasterSource(nullptr);
  fOT->Close();
  fOT->SetAttachedTo(nullptr);
  fGT->Close();
  fOnMultiCreate->DetachAll();
}

// --- The rebuild ---------------------------------------------------------------------------------

void TGroup::setLgNum(int Value) {
  // The user is stored first because every query of the rebuild uses fLgNum; an exception in the
  // rebuild skips the signal.
  fLgNum = Value;
  NastavVsechno();
  fOnMultiCreate->Signal(this);
}

// Lists, groups and the default group are reset; fDefPSID = -1 lets the first qualifying group
// become the default.
void TGroup::NastavVsechno() {
  fTG.clear();
  fOsobyTS.clear();
  fGT->EmptyTable();
  fDefPSID = -1;
  fJmenoSkupiny.clear();
  // fIndexName is the index SetPsid later uses for groups other than 3.
  if (fLgNum == 1) {
    fIndexName = "FilteredIndex";
    VsechnySkupinyOsoby();
    fSum_psid.clear();
  } else {
    fIndexName = "FilteredIndex2";
    if (OnSmartInspect)
      OnSmartInspect(this, "Pred fOT empty table");
    // Every row of the pool is seen while the marks are laid anew.
    fOT->SetIndexName("");
    // With no master every person of the pool is walked, not only the rows of one group.
    fOT->SetMasterSource(nullptr);
    for (fOT->First(); !fOT->Eof(); fOT->Next()) {
      // Every mark is cleared; AddPer2 later sets false on the granted persons only.
      fOT->FieldByName("idZakaz").Clear();
      fOT->Post();
    }
    // PovoleneSkupiny fills fGT and returns its group numbers; PridejDoOsob marks the persons of
    // those groups, and PovoleneOsoby marks the persons granted one by one and adds their own
    // groups. fSum_psid is then rebuilt from all of fGT, so it includes those added groups.
    fSum_psid = PovoleneSkupiny();
    fSum_gid.clear();
    PridejDoOsob(fSum_psid);
    PovoleneOsoby();
    fSum_psid = ResetSumPsid();
    // Drops the ", " that AddPer2 appends after each number.
    fSum_gid = uprav_seznam(fSum_gid);
    // The marks changed while no index was active, so the indexes are rebuilt before one is chosen
    // again.
    fOT->UpdateIndexes();
    fOT->SetIndexName(fIndexName);
  }
  // Group 1 needs no row in fGT, so SetPsid(1) raises no EGroupException here; OnCreate hears only
  // after the first group and person are selected.
  CreateGroupItem();
  SetPsid(1);
  if (OnCreate)
    OnCreate(this);
}

// Every group except 1, in the order of the PS column; the first one that is not group 3 becomes
// the default.
void TGroup::VsechnySkupinyOsoby() {
  fGT->EmptyTable();
  fTemp.Select(
      "select GROUPS.*,GROUPS.PS AS SKUPINA from GROUPS where GROUPS.id<>1 order by GROUPS.PS");
  for (fTemp.First(); !fTemp.Eof(); fTemp.Next()) {
    const int id = AsInt(fTemp, "ID");
    // User 1 always receives full rights in AddGT, so this select needs no rights columns.
    if (fDefPSID < 0 && id != 3)
      fDefPSID = id;
    AddGT(fTemp);
  }
}

// Appends one group row; SMENY is true only for POCITAT_SMENY above 0. User 1 gets EDT and PRHL
// set to 1, others take them from the row.
void TGroup::AddGT(TkbmMemTable &row) {
  fGT->Append();
  fGT->FieldByName("PSID").SetAsInteger(AsInt(row, "ID"));
  fGT->FieldByName("SKUPINA").SetAsString(row.FieldByName("SKUPINA").AsString());
  fGT->FieldByName("SMENY").SetAsBoolean(row.FieldByName("POCITAT_SMENY").AsInteger() > 0);
  fGT->FieldByName("DMAX").SetValue(row.FieldByName("DMAX").AsValue());
  if (fLgNum == 1) {
    fGT->FieldByName("EDT").SetAsInteger(1);
    fGT->FieldByName("PRHL").SetAsInteger(1);
  } else {
    fGT->FieldByName("EDT").SetValue(row.FieldByName("EDT").AsValue());
    fGT->FieldByName("PRHL").SetValue(row.FieldByName("PRHL").AsValue());
  }
  fGT->Post();
}

// Groups whose rights row for the user has PRHL = 1, by group number. Example: groups 4 and 7 give
// "4, 7, ", then "3,4, 7, " and finally "3,4, 7". With no granted group, "3," is cut to "", and
// PridejDoOsob then does nothing.
std::string TGroup::PovoleneSkupiny() {
  fTemp.Select(rtl::Format(
      " select SHAD.*,CRPERM.*,GROUPS.PS as SKUPINA,GROUPS.ID, GROUPS.POCITAT_SMENY,GROUPS.DMAX "
      "from SHAD,CRPERM,GROUPS  where SHAD.LGNUM=CRPERM.LGNUM and shad.lgNum=%d and  "
      "groups.id=crperm.psid and CRPERM.PRHL=1 order by groups.id",
      {fLgNum}));
  std::string text;
  int count = 0;
  for (fTemp.First(); !fTemp.Eof(); fTemp.Next(), ++count) {
    const int psid = AsInt(fTemp, "PSID");
    // Only the first fPovolene.size() (100) group numbers are kept here; later ones still reach
    // fGT and the text.
    if (count < static_cast<int>(fPovolene.size()))
      fPovolene[count] = psid;
    // The first granted group becomes the default.
    if (fDefPSID < 0)
      fDefPSID = psid;
    AddGT(fTemp);
    if (psid > 0)
      text += rtl::IntToStr(psid) + ", ";
  }
  text = "3," + text;
  // Group 3 is always there, so that the deleted persons have their group.
  fGT->Append();
  fGT->FieldByName("PSID").SetAsInteger(3);
  fGT->FieldByName("SKUPINA").SetAsString("SMAZANÉ");
  fGT->Post();
  return uprav_seznam(text);
}

// psids becomes an SQL "in" list, which an empty text cannot form, so it is skipped.
void TGroup::PridejDoOsob(const std::string &psids) {
  if (psids.empty())
    return;
  fTemp.Select(rtl::Format(
      "select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, groups.POCITAT_SMENY "
      "as POCITAT_SMENY, groups.PRACDOBA,  crperm.edt as EDT, crperm.prhl as PRHL, groups.dmax "
      "AS DMAX,  shed.lgname as editor, shau.lgname as auditor  from person  left join crperm on "
      "crperm.lgnum=%D and crperm.gid=person.gid  left join shad shed on "
      "shed.lgnum=person.lgeditor left join shad shau on shau.lgnum=person.lgauditor inner join "
      "groups on groups.id=person.ps  and person.ps in (%s)  order by "
      "person.pr,person.jm,person.pid",
      {fLgNum, psids}));
  for (fTemp.First(); !fTemp.Eof(); fTemp.Next())
    AddPer2(fTemp);
}

// Rights come from the person's group row in fGT, 0 when the group is not there; this Locate moves
// fGT's current row.
void TGroup::AddPer2(TkbmMemTable &row) {
  const int gid = AsInt(row, "GID");
  const int psid = AsInt(row, "PSID");
  int edt = 0, prhl = 0;
  if (fGT->Locate("PSID", {int64_t{psid}})) {
    edt = AsInt(*fGT, "EDT");
    prhl = AsInt(*fGT, "PRHL");
  }
  if (!fOT->Locate("GID", {int64_t{gid}}))
    return; // a person stored after the pool was loaded
  // A right already above 0 is kept, so when both PridejDoOsob and PovoleneOsoby meet a person,
  // the first positive value stays.
  if (fOT->FieldByName("EDT").AsInteger() <= 0)
    fOT->FieldByName("EDT").SetAsInteger(edt);
  if (fOT->FieldByName("PRHL").AsInteger() <= 0)
    fOT->FieldByName("PRHL").SetAsInteger(prhl);
  fOT->FieldByName("idZakaz").SetAsBoolean(false);
  fOT->Post();
  // Persons of group 3 are marked but left out of fSum_gid; the others are appended with ", ".
  if (AsInt(row, "PS") != 3)
    fSum_gid += rtl::IntToStr(gid) + ", ";
}

// Persons granted individually through the rights table's GID. Each is marked, and its own group
// (PERPSID) is added to fGT, so its group is shown even when the group itself is not granted.
void TGroup::PovoleneOsoby() {
  fTemp.Select(rtl::Format(
      "select SHAD.*,CRPERM.*,PERSON.*, PERSON.PS AS PERPSID,GROUPS.PS AS "
      "SKUPINA,GROUPS.POCITAT_SMENY, GROUPS.DMAX,GROUPS.PRACDOBA,shed.lgname as editor, "
      "shau.lgname as auditor from crperm inner join person on crperm.gid = person.GID inner "
      "join groups on person.ps = groups.id inner join shad on crperm.lgnum=shad.lgnum left join "
      "shad  shed on shed.lgnum=person.lgeditor left join shad  shau on "
      "shau.lgnum=person.lgauditor where crperm.lgnum=%d",
      {fLgNum}));
  for (fTemp.First(); !fTemp.Eof(); fTemp.Next()) {
    AddPer2(fTemp);
    AddGTVolna(fTemp);
  }
}

// Adds the person's group only when fGT lacks it; EDT and PRHL stay unset for such a row.
void TGroup::AddGTVolna(TkbmMemTable &row) {
  const int psid = AsInt(row, "PERPSID");
  if (fGT->Locate("PSID", {int64_t{psid}}))
    return;
  fGT->Append();
  fGT->FieldByName("PSID").SetAsInteger(psid);
  fGT->FieldByName("SKUPINA").SetAsString(row.FieldByName("SKUPINA").AsString());
  fGT->FieldByName("SMENY").SetAsBoolean(row.FieldByName("POCITAT_SMENY").AsInteger() > 0);
  fGT->FieldByName("DMAX").SetValue(row.FieldByName("DMAX").AsValue());
  fGT->Post();
  if (fDefPSID < 0)
    fDefPSID = psid;
}

// Numbers joined by "," without spaces in fGT's current order, e.g. "3,4,7"; "" when fGT is empty.
std::string TGroup::ResetSumPsid() {
  std::string text;
  for (fGT->First(); !fGT->Eof(); fGT->Next())
    text += rtl::IntToStr(AsInt(*fGT, "PSID")) + ",";
  if (!text.empty())
    text.pop_back();
  return text;
}

// counter is the position in fGT, including group 3, so fVsechny, fSmazane and fNezarazene are fGT
// positions. fTG leaves out group 3. fFirstPSID stays -1 when only groups 1 and 3 exist.
void TGroup::CreateGroupItem() {
  bool all = false;
  fFirstPSID = -1;
  int counter = 0;
  for (fGT->First(); !fGT->Eof(); fGT->Next(), ++counter) {
    const int psid = AsInt(*fGT, "PSID");
    if (psid == 1) {
      fVsechny = counter;
      all = true;
    } else if (psid == 3) {
      fSmazane = counter;
    } else if (psid == 2) {
      fNezarazene = counter;
    }
    if (psid != 3)
      fTG.push_back({fGT->FieldByName("SKUPINA").AsString(), psid});
    if (fFirstPSID < 0 && psid != 1 && psid != 3)
      fFirstPSID = psid;
  }
  // Neither group query returns group 1 as shown, so normally "VŠECHNY" is appended last and
  // fVsechny equals fGT's row count.
  if (!all) {
    fTG.push_back({"VŠECHNY", 1});
    fVsechny = counter;
  }
}

// --- Selection -----------------------------------------------------------------------------------

void TGroup::SetPsid(int Value) {
  // fPSID is stored before the checks and stays set when they raise; the guard re-enables display
  // updates on every exit. Group 3 uses no index, so its deleted persons are shown.
  fPSID = Value;
  const ControlsDisabled disabled(*fOT);
  fOT->SetIndexName(Value == 3 ? "" : fIndexName);
  if (Value == 1) {
    fOT->SetMasterSource(nullptr);
  } else {
    if (Value <= 0)
      throw EGroupException(
          rtl::Format("PSID=%d. Nejsou přiřazeny žádné oprávněné skupiny ??", {Value}));
    if (!fGT->Locate("PSID", {int64_t{Value}}))
      throw EGroupException(rtl::Format("požadovaný psid=%d skupiny není k dispozici", {Value}));
    // The master and detail link on PSID leaves in fOT only the persons of the fGT row just
    // located; the index is cleared before linking, and SortOn then orders them by PR, JM and TI.
    fOT->SetIndexName("");
    fOT->SetMasterSource(fGT.get());
    fOT->SetMasterFields("PSID");
    fOT->SetDetailFields("PSID");
    if (!fGT->Locate("PSID", {int64_t{Value}}))
      throw EGroupException(rtl::Format("2. požadovaný idx=%d skupiny není k dispozici", {Value}));
    fOT->SortOn("PR;JM;TI", memtable::ixCaseInsensitive);
  }
  // Group 1 never counts shifts. DMAX is in hours and becomes days, e.g. 12 gives 0.5.
  fSM_GR = Value == 1 ? false : fGT->FieldByName("SMENY").AsBoolean();
  fMaxDoba = static_cast<double>(fGT->FieldByName("DMAX").AsInteger()) / 24;
  fJmenoSkupiny = fGT->FieldByName("SKUPINA").AsString();
  // For users other than 1, the filtered index is rebuilt so that it hides group 3 and persons
  // whose idZakaz is true.
  if (fLgNum != 1 && Value != 3) {
    fOT->DeleteIndex("filteredIndex2");
    fOT->AddFilteredIndex("filteredIndex2", "pr;jm;pid;psid;gid", memtable::ixCaseInsensitive,
                          "(ps<>3) and (idZakaz<>true)",
                          memtable::foCaseInsensitive | memtable::foNoPartialCompare);
    fOT->SetIndexName("filteredIndex2");
  }
  if (si::Enabled())
    si::LogMessage("agroup.SetPsid.indexFieldNames " + fOT->IndexFieldNames());
  // CreatePersonItem leaves fOT on its first row. fPSIDIndex is the group's position in fTG, -1
  // for group 3, which fTG leaves out.
  CreatePersonItem();
  fPSIDIndex = FindIDIndex(fTG, fPSID);
  // These callbacks run before the first person is chosen; OnGID follows through setGID.
  if (OnChange)
    OnChange(this);
  if (OnPsid)
    OnPsid(this, fPSID);

  fOT->First();
  // For group 1, only the leading rows of group 3 are skipped, so the selected person is not a
  // deleted one.
  if (Value == 1) {
    while (!fOT->Eof() && AsInt(*fOT, "PSID") == 3)
      fOT->Next();
    fJmenoSkupiny = "VŠECHNY";
  }
  // fGID is already -1 from CreatePersonItem, and OnGID is not called.
  if (fOT->Eof()) { // no person left
    fGidPsid = 0;
    fGidPsidIndex = -1;
    fGidIndex = -1;
  } else {
    setGID(AsInt(*fOT, "GID"));
  }
}

// The header fields come from fOT's current row before the loop moves it. The loop lists each row
// except group 3 under group 1 and rows with idZakaz true, as "PR JM TI " with a trailing space.
// Example: 10 listed persons end with i = 11, fSumGid = 10 and, under group 1, fTotalGid = 9.
void TGroup::CreatePersonItem() {
  fOsobyTS.clear();
  fSumGid = -1;
  if (fPSID == 1)
    fTotalGid = -1;
  fGID = -1;
  fPR = fOT->FieldByName("PR").AsString();
  fJM = fOT->FieldByName("JM").AsString();
  fPID = fOT->FieldByName("PID").AsString();
  fPOCITAT_SMENY = fOT->FieldByName("POCITAT_SMENY").AsInteger() != 0;
  fDynZao = fOT->FieldByName("DYNZAO").AsInteger() != 0;

  std::string text;
  int i = 1;
  for (fOT->First(); !fOT->Eof() && i < MaxOsob; fOT->Next()) {
    if (fPSID == 1 && AsInt(*fOT, "PSID") == 3)
      continue;
    if (fOT->FieldByName("idZakaz").AsBoolean())
      continue;
    const int gid = AsInt(*fOT, "GID");
    fOsobyTS.push_back({rtl::Format("%s %s %s ", {fOT->FieldByName("PR").AsString(),
                                                  fOT->FieldByName("JM").AsString(),
                                                  fOT->FieldByName("TI").AsString()}),
                        gid});
    if (gid > 0)
      text += rtl::IntToStr(gid) + ", ";
    ++i;
  }
  // i reaches MaxOsob also when exactly 1499 persons fit; the entries -22 and -23 are not counted
  // in fSumGid.
  if (i == MaxOsob) {
    const std::string full = rtl::Format("...Max_osob_ve_skupine (%d)", {MaxOsob});
    fOsobyTS.push_back({full, -22});
    fOsobyTS.push_back({full, -23});
  }
  fGids = uprav_seznam(text);
  fGidIndex = 0;
  fSumGid = i - 1;
  fOT->First();
  if (fPSID == 1)
    fTotalGid = fSumGid - 1;
}

// OnGID hears only after setGidProperties succeeded; an exception skips it.
void TGroup::setGID(int Value) {
  setGidProperties(Value);
  if (OnGID)
    OnGID(this, fGID);
}

// fGID is set before the search, so after a failure it holds the missing number while the other
// fields keep the previous person's values.
void TGroup::setGidProperties(int gid) {
  fGID = gid;
  if (!fOT->Locate("GID", {int64_t{gid}}))
    throw rtl::Exception(rtl::Format("Gid %d nebyl nalezen ve skupine %s", {gid, fJmenoSkupiny}));
  fPR = fOT->FieldByName("PR").AsString();
  fJM = fOT->FieldByName("JM").AsString();
  fTI = fOT->FieldByName("TI").AsString();
  fPID = fOT->FieldByName("PID").AsString();
  fJmenoSkupinyGid = fOT->FieldByName("SKUPINA").AsString();
  fPOCITAT_SMENY = fOT->FieldByName("POCITAT_SMENY").AsInteger() != 0;
  fDynZao = fOT->FieldByName("DYNZAO").AsInteger() != 0;
  fPracovniDoba = fOT->FieldByName("PRACDOBA").AsFloat();
  fGidPsid = AsInt(*fOT, "PSID");
  // Positions in the lists, -1 when absent: group 3 in fTG, or a person not listed in fOsobyTS,
  // such as one beyond MaxOsob.
  fGidPsidIndex = FindIDIndex(fTG, fGidPsid);
  fGidIndex = FindIDIndex(fOsobyTS, gid);
  const memtable::TField &dmax = fOT->FieldByName("DMAX");
  // A person without a DMAX of their own takes the value of fGT's current group row; hours become
  // days.
  fMaxDoba =
      static_cast<double>(dmax.IsNull() ? fGT->FieldByName("DMAX").AsInteger() : dmax.AsInteger()) /
      24;
}

// The rights of whatever row of fOT is current, granted above 0.
bool TGroup::GetEdt() const { return fOT->FieldByName("EDT").AsInteger() > 0; }

bool TGroup::GetPrhl() const { return fOT->FieldByName("PRHL").AsInteger() > 0; }

// --- Operations kept for completeness ------------------------------------------------------------

const TItemList &TGroup::SkupinyC() {
  // Rebuilt on each call; the returned reference stays valid until the next call.
  fGCiste.clear();
  for (const TListItem &item : fTG)
    if (item.Number != 1 && item.Number != 3)
      fGCiste.push_back(item);
  return fGCiste;
}

// Returns -1 when the selected group is 1, which the list leaves out.
int TGroup::getCistyIndex() {
  if (fPSIDIndex < 0)
    throw EGroupException("nebyl vybrany zadny index skupiny");
  return FindIDIndex(SkupinyC(), fPSID);
}

// OnPsid and OnGID are held out on every path, including the SetPsid(1) inside NastavVsechno, and
// are restored before an exception is passed on. A previous person who is no longer shown makes
// setGID raise. OnChange and OnCreate still fire. OnZmenaSkupiny compares the person's group
// before and after.
void TGroup::ReloadGroupsPerson() {
  const int psid = fPSID, gid = fGID, gidPsid = fGidPsid;
  auto onPsid = std::exchange(OnPsid, nullptr);
  auto onGid = std::exchange(OnGID, nullptr);
  try {
    NastavVsechno();
    SetPsid(psid);
    if (gid > 0)
      setGID(gid);
  } catch (...) {
    OnPsid = std::move(onPsid);
    OnGID = std::move(onGid);
    throw;
  }
  OnPsid = std::move(onPsid);
  OnGID = std::move(onGid);
  if (gidPsid != fGidPsid && OnZmenaSkupiny)
    OnZmenaSkupiny(this, gidPsid, fGidPsid);
}

// Callbacks are not suppressed here. grDelete falls back to group 1 when only groups 1 and 3
// remain; grInsert raises with number 0 after the rebuild has already run.
void TGroup::ReloadGroupsPerson(TOper op) {
  const int psid = fPSID;
  NastavVsechno();
  switch (op) {
  case TOper::grUpdate:
    SetPsid(psid);
    break;
  case TOper::grDelete:
    SetPsid(fFirstPSID > 0 ? fFirstPSID : 1);
    break;
  case TOper::grInsert:
    throw rtl::Exception(rtl::Format("Neznamy typ operace op %d", {static_cast<int>(op)}));
  }
}

// Without the master, Locate searches every row; it moves fOT's current row, and the previous
// master is linked again.
bool TGroup::FindGid(int gid) {
  TkbmMemTable *master = fOT->MasterSource();
  fOT->SetMasterSource(nullptr);
  const bool found = fOT->Locate("GID", {int64_t{gid}});
  fOT->SetMasterSource(master);
  return found;
}

int TGroup::FindPSID(int gid) {
  TkbmMemTable *master = fOT->MasterSource();
  fOT->SetMasterSource(nullptr);
  const bool found = fOT->Locate("GID", {int64_t{gid}});
  // The group is read before the master is linked again; the master is restored before the
  // exception, so the shown rows stay as they were.
  const int psid = found ? AsInt(*fOT, "PSID") : 0;
  fOT->SetMasterSource(master);
  if (!found)
    throw EGroupException(rtl::Format("id osoby: %d nebyl nalezen.", {gid}));
  return psid;
}

// The new row gets full rights and is appended at the end; fTG learns of it only when
// CreateGroupItem runs again.
void TGroup::AddGroup(int psid, const std::string &name, bool smeny, double dmax) {
  fGT->Append();
  fGT->FieldByName("PSID").SetAsInteger(psid);
  fGT->FieldByName("SKUPINA").SetAsString(name);
  fGT->FieldByName("SMENY").SetAsBoolean(smeny);
  fGT->FieldByName("DMAX").SetAsFloat(dmax);
  fGT->FieldByName("EDT").SetAsInteger(1);
  fGT->FieldByName("PRHL").SetAsInteger(1);
  fGT->Post();
}

// The fields are defined only while fOT has none; rows are loaded on every call, and AddPER skips
// persons already present.
void TGroup::CreatePersonTable() {
  fOT->SetMasterSource(nullptr);
  if (fOT->FieldCount() == 0)
    CreateMetaGID();
  LoadPersonTable();
}

void TGroup::CreateMetaGID() {
  // Detaching from the pool first lets the field definitions belong to fOT itself.
  fOT->SetAttachedTo(nullptr);
  fOT->FieldDefs().clear();
  fOT->AddFieldDef("PIT", TFieldType::ftAutoInc);
  fOT->AddFieldDef("GID", TFieldType::ftInteger);
  fOT->AddFieldDef("GIDS", TFieldType::ftString, 30);
  for (const char *name : {"JM", "PR", "TI", "PID"})
    fOT->AddFieldDef(name, TFieldType::ftString, 20);
  fOT->AddFieldDef("VOLNA", TFieldType::ftSmallint);
  fOT->AddFieldDef("PSID", TFieldType::ftInteger);
  fOT->AddFieldDef("PS", TFieldType::ftInteger);
  fOT->AddFieldDef("SKUPINA", TFieldType::ftString, 25);
  fOT->AddFieldDef("CID", TFieldType::ftString, 25);
  fOT->AddFieldDef("POCITAT_SMENY", TFieldType::ftInteger);
  fOT->AddFieldDef("DSMENA", TFieldType::ftInteger);
  fOT->AddFieldDef("PRACDOBA", TFieldType::ftFloat);
  for (const char *name : {"EDT", "PRHL", "DMAX", "idVol"})
    fOT->AddFieldDef(name, TFieldType::ftInteger);
  fOT->AddFieldDef("idPoz", TFieldType::ftString);
  fOT->AddFieldDef("idZakaz", TFieldType::ftBoolean);
  for (const char *name : {"lgEditor", "lgAuditor", "lgValid", "lgOper"})
    fOT->AddFieldDef(name, TFieldType::ftInteger);
  fOT->AddFieldDef("lgEd_date", TFieldType::ftDateTime);
  fOT->AddFieldDef("lgAu_date", TFieldType::ftDateTime);
  fOT->AddFieldDef("editor", TFieldType::ftString, 25);
  fOT->AddFieldDef("auditor", TFieldType::ftString, 25);
  fOT->CreateTable();
  // This index filters on psid, while SetPsid's version of the same name filters on ps. Names
  // ending in "d" use descending fields (":D").
  fOT->AddFilteredIndex("filteredIndex2", "pr;jm;pid;psid", 0, "(psid<>3) and (idZakaz<>true)");
  const struct {
    const char *name;
    const char *fields;
    unsigned options;
  } indexes[] = {
      {"pr_idx", "PR;JM", 0},
      {"jm_idx", "JM;PR", 0},
      {"ti_idx", "TI;PR;JM", 0},
      {"pid_idx", "PID;PR;JM", 0},
      {"psid1_idx", "PSID", memtable::ixDescending},
      {"psid_idx", "PSID;GID", memtable::ixDescending},
      {"cid_idx", "CID", 0},
      {"skupina_idx", "SKUPINA;PR;JM", 0},
      {"pr_idxd", "PR:D;JM:D", 0},
      {"jm_idxd", "JM:D;PR:D", 0},
      {"ti_idxd", "TI:D;PR:D;JM:D", 0},
      {"pid_idxd", "PID:D;PR:D;JM:D", 0},
      {"cid_idxd", "CID:D", 0},
      {"skupina_idxd", "SKUPINA:D;PR:D;JM:D", 0},
  };
  for (const auto &index : indexes)
    fOT->AddIndex(index.name, index.fields, index.options);
  fOT->SetIndexName("pr_idx");
}

void TGroup::LoadPersonTable() {
  // EDT and prhl arrive as person.gid and are replaced in AddPER whenever the person's group is in
  // fGT.
  fTemp.Select(
      "select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, "
      "groups.POCITAT_SMENY as POCITAT_SMENY, groups.PRACDOBA,  "
      "groups.DSMENA,groups.OB1,groups.OB2,groups.OB3,groups.DPAUSA,  "
      "groups.DDEN,groups.DPR,groups.DOD,  groups.PracDoba,groups.DMES, groups.CUTPRICHOD, "
      "groups.CPRICHOD, groups.CUTODCHOD, groups.CODCHOD,  groups.VikendToPrescas, "
      "groups.VymazSvatky, groups.dmax AS DMAX,  person.gid as EDT, person.gid as prhl, "
      "person.IND, shed.lgname as editor, shau.lgname as auditor  from person  left join "
      "shad shed on shed.lgnum=person.lgeditor left join shad shau on "
      "shau.lgnum=person.lgauditor inner join groups on groups.id=person.ps  order by "
      "person.pr,person.jm,person.pid");
  for (fTemp.First(); !fTemp.Eof(); fTemp.Next())
    AddPER(fTemp);
}

// Skips a GID already in fOT. Copies each field with the same name except the autoincrement, and
// builds GIDS as "PR JM".
void TGroup::AddPER(TkbmMemTable &row) {
  const int gid = AsInt(row, "GID");
  if (fOT->Locate("GID", {int64_t{gid}}))
    return;
  fOT->Append();
  for (int i = 0; i < fOT->FieldCount(); ++i) {
    memtable::TField &field = fOT->Fields(i);
    if (const memtable::TField *source = row.FindField(field.FieldName());
        source != nullptr && field.DataType() != TFieldType::ftAutoInc)
      field.SetValue(source->AsValue());
  }
  fOT->FieldByName("GIDS").SetAsString(
      rtl::Format("%s %s", {row.FieldByName("PR").AsString(), row.FieldByName("JM").AsString()}));
  if (fGT->Locate("PSID", {int64_t{AsInt(row, "PSID")}})) {
    fOT->FieldByName("EDT").SetAsInteger(AsInt(*fGT, "EDT"));
    fOT->FieldByName("PRHL").SetAsInteger(AsInt(*fGT, "PRHL"));
  }
  // Only a lgValid of 0 that is not null copies the change: e.g. lgOper 3 sets idVol 3 and idPoz
  // "Výmaz".
  if (fOT->FieldByName("lgValid").AsInteger() == 0 && !fOT->FieldByName("lgValid").IsNull()) {
    const int oper = AsInt(*fOT, "lgOper");
    fOT->FieldByName("idVol").SetAsInteger(oper);
    fOT->FieldByName("idPoz").SetAsString(opDescript(oper));
  }
  fOT->Post();
}

} // namespace core
