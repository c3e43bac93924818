// The system users and their rights on groups and persons, held in memory tables with the lists a
// rights editor offers: the users, the current user's granted groups and persons, and those not
// yet granted. The data module loads it and hands the user names to the shift evaluator; the
// editing operations write their changes through the statement callback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DbCallbacks.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/object.h"

namespace core {

// The rights of one user as the rights editor hands them to ModifyUser.
struct RRights {
  bool AAkt = false;
  bool ARd = false;
  bool AZmena = false;
  bool AInfo = false;
  bool APridejOsobu = false;
  bool AOdeberOsobu = false;
  bool AOmezPlatnost = false;
  rtl::TDateTime AOd = 0;
  rtl::TDateTime ADo = 0;
  bool AMazatSkrty = false;
  bool ARecepce = false;
  bool ATestVse = false;
};

// An entry of a selector: the text shown and the user, group or person number it stands for.
struct TNumberedText {
  std::string Text;
  int Number = 0;
  bool operator==(const TNumberedText &) const = default;
};
using TNumberedTexts = std::vector<TNumberedText>;

// Told the new current user after setLgNum.
using TOnChangeLG = std::function<void(rtl::TObject *Sender, int id)>;
// Asked to reload the users (setShadTable and both rights tables) after a user was added.
using TOnNewUser = std::function<void(rtl::TObject *Sender, const std::string &ANewUser)>;

class TRightsDeltaHandler;

class TShad : public rtl::TObject {
public:
  TShad();
  ~TShad() override;
  TShad(const TShad &) = delete;
  TShad &operator=(const TShad &) = delete;

  // The statement callback of the editing operations and of both rights delta handlers.
  void setSql(TNotifySql callback);
  TOnNewUser OnNewUser;
  TOnChangeLG OnLgNum;

  // --- Loading, in this order: users, group rights, person rights ------------------------------
  // Loads the users ("select * from SHAD ..."), without their passwords, which nothing here
  // needs, and refills Uzivatele and getShad.
  void setShadTable(memtable::TkbmMemTable &Value);
  // Load the rights rows (CRPERM joined with GROUPS, or with PERSON) as the details of the users
  // on LGNUM, move the users to their first row and refill Skupiny or Osoby. The loaded rows are
  // the base against which later edits are written.
  void SetGroupTable(memtable::TkbmMemTable &Value);
  void SetPersonTable(memtable::TkbmMemTable &Value);

  // The users as the engine reads them: LGNUM and LGNAME of every user, in load order. The same
  // table is refilled by every load, so a reader may keep it.
  memtable::TkbmMemTable &getShad() { return fShadNames; }
  // The rights tables, showing the rows of the user on which the users table stands. A rights
  // editor edits these; UlozDelty writes the edits.
  memtable::TkbmMemTable &getPerm() { return fGroup; }
  memtable::TkbmMemTable &getPerson() { return fPerson; }

  // The users but user 1, numbered by LGNUM.
  const TNumberedTexts &Uzivatele() const { return fLS; }
  // The current user's granted groups (numbered by PSID) and persons (by GID), and those not
  // granted (filled by setLgNum from the tables of setAllGroups and setAllPerson).
  const TNumberedTexts &Skupiny() const { return fGr; }
  const TNumberedTexts &Osoby() const { return fPer; }
  const TNumberedTexts &VolneSkupiny() const { return fGrCompl; }
  const TNumberedTexts &VolneOsoby() const { return fPerCompl; }

  // --- The current user ------------------------------------------------------------------------
  int lgNum() const { return fLgNum; }
  // Makes Value the current user. For user 1 nothing more happens; for another user: raises
  // "Nelze najít lgNum=%d" when there is no such user, else writes the pending edits of the
  // group rights, refills the lists of granted and free groups and persons, reads the user's
  // rights and tells OnLgNum.
  void setLgNum(int Value);
  // The LGNAME of the user on which the users table stands.
  std::string UserName();
  bool Aktualizace() const { return fAktualizace; }
  bool CteniBran() const { return fCteniBran; }
  bool ZmenaCipu() const { return fZmenaCipu; }
  bool ChipInfo() const { return fChipInfo; }
  bool PridejOsobu() const { return fPridejOsobu; }
  bool OdeberOsobu() const { return fOdeberOsobu; }
  bool OmezPlatnost() const { return fOmezPlatnost; }
  rtl::TDateTime PlatiOD() const { return fPlatiOD; }
  rtl::TDateTime PlatiDO() const { return fPlatiDO; }
  bool MazatSkrty() const { return fMazatSkrty; }
  bool Recepce() const { return fRecepce; }
  bool TestVse() const { return fTestVse; }
  // The current user's edit or view right on a person of group psid with number gid: the group
  // right row of psid when it grants it, else the person right row of gid. Raises
  // "Nelze najít lgNum=%d" when the current user is not loaded.
  bool ReadEDT(int psid, int gid);
  bool ReadPRHL(int psid, int gid);

  // --- Editing ---------------------------------------------------------------------------------
  // Each operation checks its callbacks before its first statement, so a missing one writes
  // nothing; a database error from a statement reaches the caller.
  //
  // Adds a user with the initial rights, reloads the users through OnNewUser and makes it the
  // current one. Raises "Uživatel %s již existuje pod číslem %d" for a name in use.
  bool AddUser(const std::string &UserName, const std::string &Password);
  // Writes the rights of the current user, the validity window only when it is limited.
  void ModifyUser(const RRights &ARights);
  // Deletes the user on which the users table stands with its rights; the punches that user
  // edited are given to user 1.
  void DeleteUser();
  // Writes the pending edits of the group rights, then of the person rights.
  void UlozDelty();

  // --- The tables of the free groups and persons -----------------------------------------------
  // The groups (columns PSID and SKUPINA) of which VolneSkupiny offers those not granted; copied.
  void setAllGroups(memtable::TkbmMemTable &Value);
  // The persons (columns PSID, GID, PR, JM, TI) of which VolneOsoby offers those not granted; the
  // caller's table, read by every setLgNum, so it must outlive this object or be replaced.
  void setAllPerson(memtable::TkbmMemTable *Value) { fPersonAll = Value; }
  // The structure of the table of free persons; without it that table takes fPersonAll's.
  void CreatePersonCompl(const memtable::TkbmMemTable &Value);

private:
  // Refills Uzivatele and the names table from the users.
  void copyShadToString();
  void Group2Ts();
  void Person2Ts();
  void DoplnNeprirazeneSkupiny();
  void DoplnNeprirazeneOsoby();
  void SetProperties();
  // Puts the users table on the current user, or raises "Nelze najít lgNum=%d".
  void LocateUser();
  bool ReadRight(int psid, int gid, const char *column);
  void RequireSql(const std::string &message) const;
  // Loads a rights table as a detail of the users on LGNUM and moves the users to their first row.
  void LoadRights(memtable::TkbmMemTable &rights, memtable::TkbmMemTable &Value);

  TNotifySql fOnSql;
  TNumberedTexts fLS;
  TNumberedTexts fGr;
  TNumberedTexts fPer;
  TNumberedTexts fGrCompl;
  TNumberedTexts fPerCompl;
  int fLgNum = 0;

  // The users table is the master of both rights tables, so it is declared first and goes last.
  memtable::TkbmMemTable fShad{"fShad"};
  memtable::TkbmMemTable fShadNames{"fShadNames"};
  memtable::TkbmMemTable fGroup{"fGroup"};
  memtable::TkbmMemTable fGroupCompl{"fGroupCompl"};
  memtable::TkbmMemTable fGroupAll{"fGroupAll"};
  memtable::TkbmMemTable fPerson{"fPerson"};
  memtable::TkbmMemTable fPersonCompl{"fPersonCompl"};
  memtable::TkbmMemTable *fPersonAll = nullptr;

  bool fAktualizace = false;
  bool fCteniBran = false;
  bool fZmenaCipu = false;
  bool fChipInfo = false;
  bool fPridejOsobu = false;
  bool fOdeberOsobu = false;
  bool fOmezPlatnost = false;
  rtl::TDateTime fPlatiOD = 0;
  rtl::TDateTime fPlatiDO = 0;
  bool fMazatSkrty = false;
  bool fRecepce = false;
  bool fTestVse = false;

  // They hold the rights tables, so they are declared after them and go first.
  std::unique_ptr<TRightsDeltaHandler> fDeltaGroup;
  std::unique_ptr<TRightsDeltaHandler> fDeltaPerson;
};

} // namespace core
