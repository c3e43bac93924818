// The login check: whether a user name and password may log in, against a copy of the users as
// they were last loaded, with the validity window of users whose login is limited in time.
#pragma once

#include <string>
#include <string_view>

#include "core/DbCallbacks.h"
#include "core/DynamicArrays.h"
#include "core/aMethodObserver.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/object.h"

namespace core {

enum class TReason { loOK, loBadLogin, loBadMark };

class TLogin : public rtl::TObject {
public:
  // Now gives the current time for the validity windows.
  explicit TLogin(rtl::Clock Now);

  // Copies the users (all columns of SHAD) and maps their numbers to names and passwords. Raises
  // "Není přiřazen žádný dataset" for a null dataset.
  void LoadShad(memtable::TkbmMemTable *AUsers);

  // True when a loaded user has exactly this name and password (only the first 255 characters of
  // each count) and, when the user's login is limited, the current time lies strictly between
  // AOD and ADO; then OnMultiLogin is signalled. The first such user in load order decides: its
  // number becomes lgNum even when its window has closed, and then Reason is loBadMark. An empty
  // name never logs in.
  bool CheckPassword(std::string_view LOGIN, std::string_view PASSWORD);

  // The name of the user lgNum, or of the given number; empty for an unknown number.
  std::string Name() const { return Name(fLgNum); }
  std::string Name(int lgNum) const;
  // The password of the user lgNum, for checking a password the user types again; it is never
  // logged or shown.
  std::string Password() const { return fPassword.GetValue(fLgNum); }
  // The length in characters of the longest name among users 1 to 5; 0 when none exists.
  int MaxL() const;
  // Writes the password of the user lgNum through OnSql. Raises "v dataModuleUnit neni nastavena
  // fOnSql pro ulozeni zmeny hesla" without the callback. The loaded users keep the old password
  // until they are loaded again.
  bool ChangeCurrentPassword(std::string_view NewPassword);

  int lgNum() const { return fLgNum; }
  void setLgNum(int Value) { fLgNum = Value; }
  TReason Reason() const { return fReason; }
  TMultiNotifyEvent &OnMultiLogin() { return fOnMultiLogin; }

  TNotifySql OnSql;

private:
  void fillHash();
  // Whether the user on which fKb stands may log in now.
  bool CheckTimeMark();

  rtl::Clock fNow;
  int fLgNum = 0;
  memtable::TkbmMemTable fKb{"fKb"};
  THashString fEditor;
  THashString fPassword;
  TReason fReason = TReason::loOK;
  TMultiNotifyEvent fOnMultiLogin;
};

} // namespace core
