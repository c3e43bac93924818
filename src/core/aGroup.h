// The group model of the data module: which user is logged in, which groups and persons that user
// may see, which group and person are selected, and the lists that fill the group and person
// selectors. Group 1 stands for all persons, 2 holds the unassigned and 3 the deleted ones; user 1
// sees every group and every person not deleted, any other user what the rights table grants.
//
// The persons table is attached to the data module's person pool, so every selection and mark made
// here works on the pool's shared rows: `idZakaz` false marks a person granted to the user.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/aMethodObserver.h"
#include "platform/db/query.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace core {

class EGroupException : public rtl::Exception {
  using Exception::Exception;
};

enum class TOper { grInsert, grUpdate, grDelete };

// The kinds of change of a person's record, as the audit columns keep them.
enum class TOsobaOperType {
  opNull,
  opInsert,
  opModify,
  opDelete,
  opRecycle,
  opErrorRoll,
  opNoChip,
  opChangeGroup,
  opChangeChip,
  opRemoveChip,
  opAddChip,
  opChangePr,
  opChangeJm,
  opChangePID,
  opChangeGates,
  opAddGroup,
  opModGroup,
  opRemGroup
};
// The name of a change kind; "???" for a number outside them.
std::string opDescript(int oper);
std::string opDescript(TOsobaOperType oper);

// An entry of a selector list: its text and the number it stands for.
struct TListItem {
  std::string Text;
  int Number;
};
using TItemList = std::vector<TListItem>;

// Position of the first entry whose number is id, -1 when none.
int FindIDIndex(const TItemList &list, int id);
// The text without its last two characters (a trailing ", ").
std::string uprav_seznam(std::string_view text);
inline bool iToB(int i) { return i > 0; }

class TGroup : public rtl::TObject {
public:
  // Builds nothing yet: the data module attaches the persons table to its pool and then calls
  // setLgNum(1). Temp is the data module's query component; the selects run in it.
  TGroup(int lgNum, db::TIBQuery &Temp);
  ~TGroup() override;

  memtable::TkbmMemTable &G() { return *fGT; }
  memtable::TkbmMemTable &O() { return *fOT; }

  // Rebuilds the groups, persons and marks for the user, selects group 1 and its first person,
  // and signals OnMultiCreate. Database errors reach the caller.
  void setLgNum(int Value);
  int LGNUM() const { return fLgNum; }
  // Selects a group: its persons (all for group 1) become the persons shown and listed, and the
  // first of them is selected. Raises EGroupException for 0 or less and for a group not shown.
  void SetPsid(int Value);
  int PSID() const { return fPSID; }
  // Selects a person among those shown; raises rtl::Exception "Gid %d nebyl nalezen ve skupine %s".
  void setGID(int Value);
  int GID() const { return fGID; }

  const TItemList &Skupiny() const { return fTG; }
  const TItemList &Osoby() const { return fOsobyTS; }
  // The group list without groups 1 and 3.
  const TItemList &SkupinyC();
  // The listed persons' numbers joined by ", "; empty when no person is listed, and then no SQL
  // "in" list may be built from it.
  const std::string &gids() const { return fGids; }

  const std::string &JmenoSkupiny() const { return fJmenoSkupiny; }
  const std::string &JmenoSkupinyGid() const { return fJmenoSkupinyGid; }
  const std::string &PR() const { return fPR; }
  const std::string &JM() const { return fJM; }
  const std::string &TI() const { return fTI; }
  const std::string &PID() const { return fPID; }
  bool Smeny() const { return fPOCITAT_SMENY; }
  bool SmenyGR() const { return fSM_GR; }
  bool DynZao() const { return fDynZao; }
  double MaxDoba() const { return fMaxDoba; }
  double PracovniDoba() const { return fPracovniDoba; }
  int DefaultPSID() const { return fDefPSID; }
  int FirstPSID() const { return fFirstPSID; }
  int Vsechny() const { return fVsechny; }
  int Smazane() const { return fSmazane; }
  int Nezarazene() const { return fNezarazene; }
  int SumGid() const { return fSumGid; }
  int TotalGid() const { return fTotalGid; }
  const std::string &Sum_Psid() const { return fSum_psid; }
  const std::string &Sum_Gid() const { return fSum_gid; }
  int GidIndex() const { return fGidIndex; }
  int PSIDIndex() const { return fPSIDIndex; }
  int GidPsid() const { return fGidPsid; }
  int GidPsidIndex() const { return fGidPsidIndex; }
  int GetLastPsid() const { return 0; }
  // The current person row's rights.
  bool GetEdt() const;
  bool GetPrhl() const;
  int ZjistiPocetOsob() const { return fOT->RecordCount(); }
  // Position of the selected group in SkupinyC; EGroupException when no group is selected.
  int getCistyIndex();

  // Rebuilds for the same user and selects the previous group and person again, without telling
  // OnPsid and OnGID; OnZmenaSkupiny hears when the person's group changed.
  void ReloadGroupsPerson();
  // After a change of a group: the previous group again (grUpdate) or the first group (grDelete).
  void ReloadGroupsPerson(TOper op);
  // Whether the person is in the persons table at all, whatever group is shown.
  bool FindGid(int gid);
  // The group of the person; EGroupException "id osoby: %d nebyl nalezen." when there is none.
  int FindPSID(int gid);
  // Adds a row to the groups table.
  void AddGroup(int psid, const std::string &name, bool smeny, double dmax);
  // Gives the persons table its own fields, indexes and rows instead of the pool's.
  void CreatePersonTable();

  std::function<void(rtl::TObject *, int)> OnPsid;
  std::function<void(rtl::TObject *, int)> OnGID;
  std::function<void(rtl::TObject *)> OnChange;
  std::function<void(rtl::TObject *, int, int)> OnZmenaSkupiny;
  std::function<void(rtl::TObject *)> OnCreate;
  std::function<void(rtl::TObject *, const std::string &)> OnSmartInspect;
  TMultiNotifyEvent &OnMultiCreate() { return *fOnMultiCreate; }

private:
  void NastavVsechno();
  void VsechnySkupinyOsoby();
  void AddGT(memtable::TkbmMemTable &row);
  std::string PovoleneSkupiny();
  void PridejDoOsob(const std::string &psids);
  void AddPer2(memtable::TkbmMemTable &row);
  void PovoleneOsoby();
  void AddGTVolna(memtable::TkbmMemTable &row);
  std::string ResetSumPsid();
  void CreateGroupItem();
  void CreatePersonItem();
  void setGidProperties(int gid);
  void CreateMetaGID();
  void LoadPersonTable();
  void AddPER(memtable::TkbmMemTable &row);

  std::unique_ptr<memtable::TkbmMemTable> fGT;
  std::unique_ptr<memtable::TkbmMemTable> fOT;
  std::string fIndexName = "FilteredIndex";
  std::array<int, 100> fPovolene{};
  int fPSID = 0;
  int fFirstPSID = -1;
  std::string fJmenoSkupiny;
  TItemList fTG;
  TItemList fOsobyTS;
  TItemList fGCiste;
  int fLgNum;
  db::TIBQuery &fTemp;
  std::unique_ptr<TMultiNotifyEvent> fOnMultiCreate;
  int fVsechny = -1;
  int fSmazane = -1;
  int fNezarazene = -1;
  std::string fGids;
  int fSumGid = -1;
  int fTotalGid = -1;
  int fGID = -1;
  int fGidIndex = -1;
  int fPSIDIndex = -1;
  int fGidPsid = 0;
  int fGidPsidIndex = -1;
  int fDefPSID = -1;
  std::string fPR, fJM, fTI, fPID;
  bool fPOCITAT_SMENY = false;
  bool fDynZao = false;
  bool fSM_GR = false;
  double fMaxDoba = 0;
  double fPracovniDoba = 0;
  std::string fSum_psid;
  std::string fSum_gid;
  std::string fJmenoSkupinyGid;
};

} // namespace core
