#include "core/aLogin.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"

namespace core {

namespace {

// Names and passwords are short texts of the other programs: 255 characters at most.
constexpr size_t ShortLength = 255;

// The first 255 characters of a text; bytes of no valid UTF-8 character count one each, as U+FFFD.
std::string ShortText(std::string_view text) {
  return rtl::Utf8Left(rtl::ValidUtf8(text), ShortLength);
}

} // namespace

TLogin::TLogin(rtl::Clock Now) : fNow(std::move(Now)) {}

void TLogin::LoadShad(memtable::TkbmMemTable *AUsers) {
  if (AUsers == nullptr)
    throw rtl::Exception("Není přiřazen žádný dataset");
  fKb.LoadFromDataSet(*AUsers, memtable::mtcpoStructure | memtable::mtcpoProperties);
  fEditor.Clear();
  fPassword.Clear();
  fillHash();
}

void TLogin::fillHash() {
  for (fKb.First(); !fKb.Eof(); fKb.Next()) {
    const int number = static_cast<int>(fKb.FieldByName("LGNUM").AsInteger());
    fEditor.SetValue(number, fKb.FieldByName("LGNAME").AsString());
    fPassword.SetValue(number, fKb.FieldByName("LGPASS").AsString());
  }
}

bool TLogin::CheckPassword(std::string_view LOGIN, std::string_view PASSWORD) {
  fReason = TReason::loOK;
  const std::string name = ShortText(LOGIN);
  // A row without a name (a user half made by another program) is no account to log in to.
  if (name.empty())
    return false;
  // Locate compares texts exactly, and a null password never equals a typed one.
  if (!fKb.Locate("LGNAME;LGPASS", {name, ShortText(PASSWORD)}))
    return false;
  fLgNum = static_cast<int>(fKb.FieldByName("LGNUM").AsInteger());
  if (!CheckTimeMark()) {
    fReason = TReason::loBadMark;
    return false;
  }
  fOnMultiLogin.Signal(this);
  return true;
}

bool TLogin::CheckTimeMark() {
  if (fKb.FieldByName("OMEZPLATNOST").AsInteger() < 1)
    return true;
  const rtl::TDateTime now = fNow();
  return fKb.FieldByName("AOD").AsDateTime() < now && now < fKb.FieldByName("ADO").AsDateTime();
}

std::string TLogin::Name(int lgNum) const { return ShortText(fEditor.GetValue(lgNum)); }

int TLogin::MaxL() const {
  size_t longest = 0;
  for (int number = 1; number <= 5; ++number)
    if (fEditor.IfExist(number))
      longest = std::max(longest, rtl::Utf8Length(fEditor.GetValue(number)));
  return static_cast<int>(longest);
}

bool TLogin::ChangeCurrentPassword(std::string_view NewPassword) {
  if (!OnSql)
    throw rtl::Exception("v dataModuleUnit neni nastavena fOnSql pro ulozeni zmeny hesla");
  OnSql(this,
        rtl::Format("update SHAD set LGPASS=%s where lgNum=%d", {QuotedSql(NewPassword), fLgNum}));
  return true;
}

} // namespace core
