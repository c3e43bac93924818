// The labels that the welcome and password pages carry and never show, on the page objects of one
// session that logs in, opens the password page from the menu and has a change refused: each label
// exists with its caption and colour, stays hidden, and is missing from every page the browser
// gets, while the labels the pages do show are there.
#include "web/Welcome.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/web/session.h"
#include "support/httpform.h"
#include "support/webserver.h"
#include "web/uLogin.h"
#include "web/uZmenHeslo.h"

namespace web {
namespace {

using testsupport::Contains;

struct THiddenLabel {
  const char *name;
  const char *caption;
  const char *colour; // "" for the page's own
};

// Checks the hidden labels of the session's page, and that its markup names none of them.
void ExpectHidden(iw::TSession &session, std::initializer_list<THiddenLabel> labels) {
  const iw::TIWAppForm &page = *session.ActivePage();
  const std::string html = session.Render();
  for (const auto &l : labels) {
    const auto *label = dynamic_cast<const iw::TIWLabel *>(page.FindControl(l.name));
    ASSERT_NE(label, nullptr) << page.Name() << " has the label " << l.name;
    EXPECT_EQ(label->Caption, l.caption) << page.Name() << " " << l.name;
    EXPECT_EQ(label->Font.Color, l.colour) << page.Name() << " " << l.name;
    EXPECT_FALSE(label->Visible) << page.Name() << " " << l.name;
    EXPECT_FALSE(Contains(html, std::string("id=\"") + l.name + "\""))
        << page.Name() << " shows " << l.name;
    if (*l.caption != '\0') {
      EXPECT_FALSE(Contains(html, l.caption)) << page.Name() << " shows " << l.name;
    }
  }
}

TEST(HiddenLabels, WelcomeAndPasswordPages) {
  testsupport::SchemaDatabase database({"model_rows.sql"});
  database.Transaction().Commit();
  const auto server =
      testsupport::LoopbackServer(database.Folder(), database.Database().DatabaseName);
  // A session the server keeps: one made for a form posted with the cookie of an ended session.
  const iw::TFormValues noForm;
  const iw::TSessionLease lease(server->Sessions(), "a cookie of an ended session", &noForm);
  iw::TSession &session = lease.Session();
  session.Move(std::make_unique<TfLogin>());
  const auto post = [&session](const char *page, const char *event, iw::TFormValues values) {
    values.Add("page", page);
    values.Add("token", session.Token());
    values.Add("event", event);
    ASSERT_EQ(session.Post(values), iw::TSession::TPostResult::Done) << page << " " << event;
  };

  post("fLogin", "iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
  ASSERT_EQ(session.ActivePage()->Name(), "fWelcome");
  EXPECT_TRUE(Contains(session.Render(), ">vedouci</span>")) << "the user's name is shown";
  ExpectHidden(session,
               {{"lOpravneni", "Nemáte oprávnění prohlížet docházku", ""},
                {"AuthLogin", "Vítejte v testovacím provozu testu přítomnosti a docházky ", ""}});

  const std::initializer_list<THiddenLabel> passwordLabels = {
      {"AuthLogin", "Přihlašovací jméno a heslo se shodují.", ""},
      {"lblUserInvalid", "", "red"},
      {"lblPassInvalid", "", "red"},
  };
  post("fWelcome", "ZmenaHesla", {});
  ASSERT_EQ(session.ActivePage()->Name(), "fiwZmenaHesla");
  ExpectHidden(session, passwordLabels);
  // A refused change shows its message, and still none of the hidden labels.
  post("fiwZmenaHesla", "iwLogin", {{"edPassword", "jedno"}, {"edPassword2", "druhe"}});
  ASSERT_EQ(session.ActivePage()->Name(), "fiwZmenaHesla");
  EXPECT_TRUE(Contains(session.Render(), "Hesla se neshodují, opakujte zadání znovu"));
  ExpectHidden(session, passwordLabels);
}

} // namespace
} // namespace web
