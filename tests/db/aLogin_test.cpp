// The login check against the users of the model fixture: exact names and passwords, the validity
// window of a limited user at its edges, duplicate names, over-long input, and the password
// change written as a literal.
#include "core/aLogin.h"

#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "support/memtable_rows.h"
#include "support/schemadb.h"

namespace core {
namespace {

using testsupport::MessageOf;

// TDateTime counts days, so one second is 1/86400 of a day. The cases use it to probe one second
// on either side of each edge of the window.
constexpr rtl::TDateTime Second = 1.0 / rtl::SecsPerDay;

// The summer worker's window, as the fixture stores it.
const rtl::TDateTime WindowFrom = rtl::EncodeDate(2017, 6, 1);
// The last second of the window's final day.
const rtl::TDateTime WindowTo = rtl::EncodeDate(2017, 8, 31) + rtl::EncodeTime(23, 59, 59, 0);
// Noon of 15 July, inside the window; the extra 0.5 is half a day.
const rtl::TDateTime MidSummer = rtl::EncodeDate(2017, 7, 15) + 0.5;

// Records how often OnMultiLogin fires and with which sender, so a case can check that only a
// successful check notifies, once, with the login itself.
struct Counter : rtl::TObject {
  void Seen(rtl::TObject *sender) {
    ++count;
    last = sender;
  }
  int count = 0;
  rtl::TObject *last = nullptr;
};

// users_ is declared after database_, so it is built on the database's transaction only once the
// fixture rows are loaded.
class Login : public ::testing::Test {
protected:
  Login() : database_({"model_rows.sql"}) {}

  // The users as the data module selects them, or in the given order.
  db::TIBQuery &Users(const std::string &order = "LGNAME") {
    // Closed and reopened on each call, so rows added by AddUser and a new order are read. The
    // same object is returned every time, so older references see the new result.
    users_.Close();
    users_.SQL = "select * from SHAD order by " + order;
    users_.Open();
    return users_;
  }

  // A null from or to is stored as a NULL column. limited defaults to 0, an unlimited user.
  void AddUser(int number, const char *name, const char *password, int limited = 0,
               const char *from = nullptr, const char *to = nullptr) {
    database_.Exec("insert into SHAD (LGNUM, LGNAME, LGPASS, OMEZPLATNOST, AOD, ADO) values "
                   "(?, ?, ?, ?, ?, ?)",
                   {int64_t{number}, name, password, int64_t{limited},
                    from ? memtable::Value(from) : memtable::Value(),
                    to ? memtable::Value(to) : memtable::Value()});
  }

  testsupport::SchemaDatabase database_;
  db::TIBQuery users_{database_.Transaction(), "users"};
};

// Names and passwords must match exactly, down to case and a trailing space. "vedouci" exists
// twice with different passwords, and each password picks its own row. The clock is not consulted
// for "host", since now=0 still passes. For "brigadnik", both window edges refuse, yet lgNum stays
// 3 with reason loBadMark. User 6 has an empty name and password, but an empty login is still
// refused.
TEST_F(Login, ChecksNamePasswordAndValidityWindow) {
  AddUser(5, "vedouci", "jine");
  AddUser(6, "", "");
  const struct {
    const char *name;
    const char *password;
    rtl::TDateTime now;
    bool ok;
    int lgNum; // after the check; 0 when no row matched
    TReason reason;
  } cases[] = {
      {"admin", "admin", MidSummer, true, 1, TReason::loOK},
      {"Admin", "admin", MidSummer, false, 0, TReason::loOK},
      {"admin", "Admin", MidSummer, false, 0, TReason::loOK},
      {"admin", "admin ", MidSummer, false, 0, TReason::loOK},
      {"vedouci", "tajne", MidSummer, true, 2, TReason::loOK},
      {"vedouci", "jine", MidSummer, true, 5, TReason::loOK},
      {"vedouci", "host", MidSummer, false, 0, TReason::loOK},
      {"host", "host", 0, true, 4, TReason::loOK},
      {"brigadnik", "leto", WindowFrom - Second, false, 3, TReason::loBadMark},
      {"brigadnik", "leto", WindowFrom, false, 3, TReason::loBadMark},
      {"brigadnik", "leto", WindowFrom + Second, true, 3, TReason::loOK},
      {"brigadnik", "leto", WindowTo - Second, true, 3, TReason::loOK},
      {"brigadnik", "leto", WindowTo, false, 3, TReason::loBadMark},
      {"brigadnik", "leto", WindowTo + Second, false, 3, TReason::loBadMark},
      {"", "", MidSummer, false, 0, TReason::loOK},
  };
  db::TIBQuery &users = Users();
  for (const auto &c : cases) {
    // A fresh TLogin per case, whose clock returns the case's time. The lambda holds c by
    // reference, which lives for the whole iteration.
    TLogin login([&] { return c.now; });
    login.LoadShad(&users);
    Counter counter;
    login.OnMultiLogin().Attach(rtl::NotifyEvent<&Counter::Seen>(&counter));
    const std::string label = std::string(c.name) + "/" + c.password;
    EXPECT_EQ(login.CheckPassword(c.name, c.password), c.ok) << label;
    EXPECT_EQ(login.lgNum(), c.lgNum) << label;
    EXPECT_EQ(login.Reason(), c.reason) << label;
    EXPECT_EQ(counter.count, c.ok ? 1 : 0) << label;
    EXPECT_EQ(counter.last, c.ok ? &login : nullptr) << label;
  }
}

// With LGNUM ascending, user 4 comes first and is accepted. With LGNUM descending, user 6 comes
// first and its closed window refuses the login, leaving lgNum 6; the later matching row of user 4
// is never tried.
TEST_F(Login, TheFirstUserInLoadOrderDecides) {
  // A second "host" with the same password whose window has closed.
  AddUser(6, "host", "host", 1, "2016-01-01 00:00:00", "2016-12-31 00:00:00");
  const struct {
    const char *order;
    bool ok;
    int lgNum;
  } cases[] = {{"LGNAME, LGNUM", true, 4}, {"LGNAME, LGNUM desc", false, 6}};
  for (const auto &c : cases) {
    TLogin login([] { return MidSummer; });
    login.LoadShad(&Users(c.order));
    EXPECT_EQ(login.CheckPassword("host", "host"), c.ok) << c.order;
    EXPECT_EQ(login.lgNum(), c.lgNum) << c.order;
  }
}

// After the failed check, lgNum, Name and Password all still describe user 2 from the last
// successful check.
TEST_F(Login, AFailedCheckKeepsTheLastUser) {
  TLogin login([] { return MidSummer; });
  login.LoadShad(&Users());
  ASSERT_TRUE(login.CheckPassword("vedouci", "tajne"));
  EXPECT_FALSE(login.CheckPassword("admin", "wrong"));
  EXPECT_EQ(login.lgNum(), 2);
  EXPECT_EQ(login.Name(), "vedouci");
  EXPECT_EQ(login.Password(), "tajne");
}

TEST(LoginInput, OnlyTheFirst255CharactersCount) {
  // Names longer than the database holds, in a table of their own; "ž" is two bytes in UTF-8.
  const std::string a255(255, 'a');
  std::string z255;
  for (int i = 0; i < 255; ++i)
    z255 += "ž";
  memtable::TkbmMemTable users("users");
  // The columns are 300 wide so values longer than 255 fit. User 1's password and user 2's name
  // are 255 two-byte characters each.
  testsupport::Build(users,
                     {{"LGNUM", memtable::TFieldType::ftInteger},
                      {"LGNAME", memtable::TFieldType::ftString, 300},
                      {"LGPASS", memtable::TFieldType::ftString, 300},
                      {"OMEZPLATNOST", memtable::TFieldType::ftInteger}},
                     {{int64_t{1}, a255, z255, int64_t{0}}, {int64_t{2}, z255, "p", int64_t{0}}});
  const struct {
    std::string name;
    std::string password;
    int lgNum; // 0: refused
  } cases[] = {
      {a255 + "b", z255 + "x", 1},
      {a255, z255, 1},
      {z255 + "ř", "p", 2},
      {a255.substr(1), z255, 0},
      {a255, z255.substr(2), 0},
      // Bytes of no character count one each, as U+FFFD, and are cut like any other.
      {a255 + "\x80\x80", z255 + "\xC5", 1},
  };
  for (const auto &c : cases) {
    TLogin login([] { return MidSummer; });
    login.LoadShad(&users);
    EXPECT_EQ(login.CheckPassword(c.name, c.password), c.lgNum != 0) << c.name.size();
    EXPECT_EQ(login.lgNum(), c.lgNum) << c.name.size();
  }
}

// Name() is empty before any check, and unknown number 99 gives "". MaxL measures the longest name
// among users 1 to 5: "brigadnik" has 9 characters. "žluťoučký" also has 9 characters, though more
// bytes.
TEST_F(Login, NamesByNumber) {
  TLogin login([] { return MidSummer; });
  login.LoadShad(&Users());
  EXPECT_EQ(login.Name(), "");
  EXPECT_EQ(login.Name(4), "host");
  EXPECT_EQ(login.Name(99), "");
  EXPECT_EQ(login.MaxL(), 9); // "brigadnik"
  AddUser(6, "nejdelsijmeno", "x");
  login.LoadShad(&Users());
  EXPECT_EQ(login.MaxL(), 9) << "only users 1 to 5 count";
  AddUser(5, "žluťoučký", "x");
  login.LoadShad(&Users());
  EXPECT_EQ(login.MaxL(), 9) << "characters, not bytes";

  // LoadShad refuses a null dataset with this message.
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { login.LoadShad(nullptr); }),
            "Není přiřazen žádný dataset");
}

// The change is refused with a message while OnSql is unset. Once set, the handler records each
// statement and runs it, so the stored passwords can be read back.
TEST_F(Login, ChangeCurrentPasswordWritesTheTextAsTyped) {
  TLogin login([] { return MidSummer; });
  login.LoadShad(&Users());
  ASSERT_TRUE(login.CheckPassword("vedouci", "tajne"));
  EXPECT_EQ(MessageOf<rtl::Exception>([&] { login.ChangeCurrentPassword("nove"); }),
            "v dataModuleUnit neni nastavena fOnSql pro ulozeni zmeny hesla");

  std::vector<std::string> statements;
  login.OnSql = [&](rtl::TObject *, const std::string &sql) {
    statements.push_back(sql);
    database_.Exec(sql);
  };
  // The second password carries a where clause and a comment. It must still land as plain text on
  // user 2 alone, with user 1 keeping "admin".
  for (const std::string password : {"O'Brien", "x' where lgNum=1 --"}) {
    EXPECT_TRUE(login.ChangeCurrentPassword(password));
    std::vector<std::string> passwords;
    db::TIBQuery &users = Users("LGNUM");
    for (users.First(); !users.Eof(); users.Next())
      passwords.push_back(users.FieldByName("LGPASS").AsString());
    // Ordered by LGNUM: admin (1), vedouci (2), brigadnik (3), host (4).
    EXPECT_EQ(passwords, (std::vector<std::string>{"admin", password, "leto", "host"}));
    // Reloaded so that CheckPassword compares against the new password.
    login.LoadShad(&users);
    EXPECT_TRUE(login.CheckPassword("vedouci", password)) << password;
  }
  // The quote is doubled inside the literal, and the row is chosen by lgNum 2 from the earlier
  // successful check.
  EXPECT_EQ(statements.front(), "update SHAD set LGPASS='O''Brien' where lgNum=2");
}

} // namespace
} // namespace core
