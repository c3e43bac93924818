// The web application over HTTP, in process, against the users of the model fixture: who gets in
// and where, posts that are not the session's own, cookies that name no session of the sender,
// hostile login texts, a form too large to take, and heads that fill a connection.
#include "web/ServerController.h"

#include <gtest/gtest.h>

#include "support/httpform.h"
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/query.h"
#include "support/rawhttp.h"
#include "support/schemadb.h"
#include "support/speed.h"

namespace web {
namespace {

using testsupport::Contains;
using testsupport::KeepConnections;
using testsupport::PostHead;
using testsupport::RawExchange;
using testsupport::SendAll;
using testsupport::StartPost;
using testsupport::TBrowser;
using testsupport::TFields;
using testsupport::TSockets;

// The value of a hidden field of the page's form, or "".

// The text of a label on the page, or "" when the page has none of that name.
std::string Label(const std::string &html, const std::string &id) {
  const size_t begin = html.find("<span id=\"" + id + "\"");
  if (begin == std::string::npos)
    return {};
  const size_t text = html.find('>', begin) + 1;
  return html.substr(text, html.find("</span>", text) - text);
}

// How many lines of what the server told contain `part`.
int LinesWith(const std::string &told, const std::string &part) {
  std::istringstream lines(told);
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    count += Contains(line, part);
  return count;
}

// Types the name and password on the login page and presses the button; returns the next page.
std::string LogIn(TBrowser &browser, const std::string &name, const std::string &password) {
  browser.Show();
  browser.PostEvent("iwButLog", {{"iwLogin", name}, {"iwPassword", password}});
  return browser.Show();
}

// Seconds that `count` requests of the session's page take, over one kept connection or each on a
// new one; infinity when one of them fails.
double SecondsForPages(int port, const std::string &cookie, bool keepAlive, int count) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(keepAlive);
  client.set_tcp_nodelay(true); // as browsers send
  const httplib::Headers headers{{"Cookie", cookie}, {"Accept-Encoding", "identity"}};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const auto result = client.Get("/", headers);
    if (!result || result->status != 200)
      return std::numeric_limits<double>::infinity();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A connection to the server on 127.0.0.1 that the test drives byte by byte; closed with the
// object.
class TRawConnection {
public:
  explicit TRawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        ::connect(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  }
  ~TRawConnection() { ::close(socket_); }
  TRawConnection(const TRawConnection &) = delete;
  TRawConnection &operator=(const TRawConnection &) = delete;

  bool Connected() const { return connected_; }
  // False once the server has closed the connection.
  bool Send(std::string_view bytes) {
    return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

private:
  int socket_;
  bool connected_ = false;
};

// Seconds that a browser takes to log in and be shown the welcome page.
double SecondsToLogIn(int port) {
  const auto start = std::chrono::steady_clock::now();
  TBrowser browser(port);
  browser.Show();
  browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
  browser.Show();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool welcomed = browser.page == "fWelcome";
  browser.PostEvent("Autorizace"); // gives the data module back
  return welcomed ? seconds : std::numeric_limits<double>::infinity();
}

class WebHttp : public ::testing::Test {
protected:
  WebHttp() : database_({"model_rows.sql"}) {
    database_.Transaction().Commit();
    std::ofstream(database_.Folder() / "vk.ini")
        << "[INWEB]\nDBPATH=" << database_.Database().DatabaseName
        << "\nDBUSER=SYSDBA\nDBPASSWORD=masterkey\n";
    Start();
  }
  ~WebHttp() override { server_.reset(); }

  // Starts the server with `options` on a free port of 127.0.0.1, after stopping the one that runs.
  void Start(TServerOptions options = {}) {
    server_.reset();
    options.SettingsFolder = database_.Folder();
    options.BindAddress = "127.0.0.1";
    options.Port = 0;
    server_ = CreateServerController(options);
    port_ = server_->Start("127.0.0.1", 0);
  }

  // Every row of the users table, as text, as the database holds it now.
  std::string Users() {
    db::TIBQuery users(database_.Transaction());
    users.Select("select * from SHAD order by LGNUM");
    std::string rows;
    for (users.First(); !users.Eof(); users.Next()) {
      for (int i = 0; i < users.FieldCount(); ++i)
        rows += users.Fields(i).FieldName() + "=" +
                (users.Fields(i).IsNull() ? "null" : users.Fields(i).AsString()) + ";";
      rows += "\n";
    }
    database_.Transaction().Commit();
    return rows;
  }

  testsupport::SchemaDatabase database_;
  std::unique_ptr<iw::TIWServerController> server_;
  int port_ = 0;
};

TEST_F(WebHttp, LoginLeadsByTheUsersPasswordAndValidity) {
  const struct {
    const char *name, *password, *page, *user;
  } cases[] = {
      {"vedouci", "tajne", "fWelcome", "vedouci"},
      {"admin", "admin", "fiwZmenaHesla", ""}, // a password equal to the name must be changed
      {"brigadnik", "leto", "fLogin", ""},     // valid in the summer of 2017 only
      {"vedouci", "Tajne", "fLogin", ""},
  };
  for (const auto &c : cases) {
    // One browser after another: the one data module goes with each browser's session.
    server_->Sessions().Clear();
    TBrowser browser(port_);
    const std::string html = LogIn(browser, c.name, c.password);
    EXPECT_EQ(browser.page, c.page) << c.name << "/" << c.password;
    EXPECT_EQ(Label(html, "cLname"), c.user) << c.name << "/" << c.password;
    if (std::string(c.page) == "fWelcome") {
      EXPECT_TRUE(Contains(html, "Je přihlášen uživatel:")) << html;
    }
    if (std::string(c.page) == "fLogin") {
      EXPECT_EQ(Label(html, "iwLog"), "Spatne zadany login/password");
    }
  }
}

TEST_F(WebHttp, RefusesEventsForAnyPageButTheCurrentOne) {
  const std::string users = Users();
  TBrowser browser(port_);
  ASSERT_EQ(Label(LogIn(browser, "vedouci", "tajne"), "cLname"), "vedouci");
  const struct {
    const char *what;
    TFields fields;
  } stale[] = {
      {"the login page's button",
       {{"page", "fLogin"}, {"event", "iwButLog"}, {"iwLogin", "admin"}, {"iwPassword", "x"}}},
      {"the password page's button",
       {{"page", "fiwZmenaHesla"},
        {"event", "iwLogin"},
        {"edPassword", "nove"},
        {"edPassword2", "nove"}}},
      {"an unknown page", {{"page", "fNeni"}, {"event", "Autorizace"}}},
      {"no page", {{"event", "Autorizace"}}},
  };
  for (auto post : stale) {
    post.fields.emplace_back("token", browser.token);
    const auto result = browser.Post(post.fields);
    ASSERT_TRUE(result) << post.what;
    EXPECT_EQ(result->status, 303) << post.what;
    const std::string html = browser.Show();
    EXPECT_EQ(browser.page, "fWelcome") << post.what;
    EXPECT_EQ(Label(html, "cLname"), "vedouci") << post.what;
  }
  EXPECT_EQ(Users(), users) << "no password was written";

  browser.PostEvent("Autorizace");
  browser.Show();
  EXPECT_EQ(browser.page, "fLogin") << "the same session's own event still runs";
}

TEST_F(WebHttp, ACookieThatNamesNoSessionGetsAFreshOneOnTheLoginPage) {
  TBrowser owner(port_);
  LogIn(owner, "vedouci", "tajne");
  ASSERT_EQ(owner.page, "fWelcome");
  const std::string id = owner.cookie.substr(owner.cookie.find('=') + 1);
  std::string upper = id;
  for (char &c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const struct {
    const char *what;
    std::string cookie;
  } cases[] = {
      {"no cookie", ""},
      {"an empty session", "iw_session="},
      {"a made-up session", "iw_session=0123456789abcdef0123456789abcdef"},
      {"the id in capitals", "iw_session=" + upper},
      {"the id and more", "iw_session=" + id + "0"},
      {"the id under another name", "iw_session2=" + id},
  };
  for (const auto &c : cases) {
    TBrowser other(port_);
    other.cookie = c.cookie;
    // The owner's page as it stands, posted from the other browser: log the owner out.
    const auto result =
        other.Post({{"page", "fWelcome"}, {"token", owner.token}, {"event", "Autorizace"}});
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, 303) << c.what;
    EXPECT_TRUE(result->has_header("Set-Cookie")) << c.what;
    EXPECT_NE(other.cookie, owner.cookie) << c.what;
    other.Show();
    EXPECT_EQ(other.page, "fLogin") << c.what;
    EXPECT_NE(other.token, owner.token) << c.what;

    const std::string html = owner.Show();
    EXPECT_EQ(owner.page, "fWelcome") << c.what;
    EXPECT_EQ(Label(html, "cLname"), "vedouci") << c.what;
  }
}

TEST_F(WebHttp, HostileLoginTextsFailAndComeBackEscaped) {
  const std::string users = Users();
  struct TCase {
    std::string name, password;
    std::string shown; // the login edit's markup after the failure
  };
  std::vector<TCase> cases = {
      {"x' or '1'='1", "x' or '1'='1", R"(value="x&apos; or &apos;1&apos;=&apos;1")"},
      {"vedouci' --", "", R"(value="vedouci&apos; --")"},
      {"vedouci", "' or LGPASS<>'", R"(value="vedouci")"},
      {"<script>alert(1)</script>", "<b>", R"(value="&lt;script&gt;alert(1)&lt;/script&gt;")"},
      {R"(" autofocus onfocus="alert(1))", "x",
       R"x(value="&quot; autofocus onfocus=&quot;alert(1)")x"},
      {"admin'; update SHAD set LGPASS='x'; --", "admin",
       R"(value="admin&apos;; update SHAD set LGPASS=&apos;x&apos;; --")"},
  };
  // A name longer than the users table holds comes back cut to 255 characters, here of four bytes
  // each.
  std::string longest, longer;
  for (int i = 0; i < 300; ++i)
    (i < 255 ? longest : longer) += "😀";
  cases.push_back({longest + longer, "x", "value=\"" + longest + "\""});
  TBrowser browser(port_);
  int failures = 0;
  for (const auto &c : cases) {
    // From the sixth failure of the address on, an attempt is checked only at its turn.
    if (++failures > 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    const std::string html = LogIn(browser, c.name, c.password);
    EXPECT_EQ(browser.page, "fLogin") << c.name;
    EXPECT_EQ(Label(html, "iwLog"), "Spatne zadany login/password") << c.name;
    EXPECT_TRUE(Contains(html, R"(<input type="text" id="iwLogin" name="iwLogin" )" + c.shown))
        << html;
    EXPECT_FALSE(Contains(html, "<script>alert")) << c.name;
    EXPECT_FALSE(Contains(html, "<b>")) << c.name;
    EXPECT_FALSE(Contains(html, "onfocus=\"alert")) << c.name;
    EXPECT_LE(browser.pageCookie.size(), 4096u) << "more than browsers keep";
  }
  EXPECT_EQ(Users(), users);
}

// A login name of bytes that are no characters, which no browser sends but anyone can: each such
// byte comes back as U+FFFD and the name is cut to 255 characters, after a failed login and after
// a login form that has expired alike. Every post is answered, the page's cookie stays within what
// browsers keep, and each line told of a failure stays short. Counted by their lead bytes, 20,000
// bare continuation bytes came back whole, and the answer's head outgrew its connection; dropping
// the bytes instead would let "adm\x80in" log in as admin.
TEST_F(WebHttp, ALoginNameOfBytesThatAreNoCharactersComesBackReplacedAndCut) {
  const auto times = [](const std::string &text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
      repeated += text;
    return repeated;
  };
  const std::string replaced = "\uFFFD";
  const struct {
    const char *what;
    std::string name, shown; // the name typed, and as the page's login field shows it then
  } cases[] = {
      {"a continuation byte inside a user's name", "adm\x80in", "adm\uFFFDin"},
      {"5,000 bare continuation bytes", times("\x80", 5000), times(replaced, 255)},
      {"20,000 bare continuation bytes", times("\x80", 20000), times(replaced, 255)},
      {"a lead byte without its continuation", "vedouci\xC5", "vedouci\uFFFD"},
      {"overlong forms of < and >", "\xC0\xBCscript\xC0\xBE", "\uFFFD\uFFFDscript\uFFFD\uFFFD"},
      {"300 four-byte characters", times("😀", 300), times("😀", 255)},
      {"mixed", "<Žluť>" + times("\xE2\x82", 200) + "😀", "&lt;Žluť&gt;" + times(replaced, 249)},
  };
  ::testing::internal::CaptureStderr();
  for (const auto &c : cases) {
    TBrowser browser(port_);
    const std::string failed = LogIn(browser, c.name, "admin");
    EXPECT_EQ(browser.page, "fLogin") << c.what;
    EXPECT_EQ(testsupport::HiddenField(failed, "iwLogin"), c.shown) << c.what;
    EXPECT_LE(browser.pageCookie.size(), 4096u) << c.what << ": more than browsers keep";

    // A login form that the server no longer takes, as after its two minutes.
    browser.token = "";
    const auto posted =
        browser.PostEvent("iwButLog", {{"iwLogin", c.name}, {"iwPassword", "admin"}});
    ASSERT_TRUE(posted) << c.what;
    EXPECT_EQ(posted->status, 303) << c.what;
    const std::string expired = browser.Show();
    EXPECT_EQ(Label(expired, "iwLog"), "Relace vypršela, přihlaste se prosím znovu") << c.what;
    EXPECT_EQ(testsupport::HiddenField(expired, "iwLogin"), c.shown) << c.what;
    EXPECT_LE(browser.pageCookie.size(), 4096u) << c.what << ": more than browsers keep";
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  std::istringstream lines(told);
  int failures = 0;
  for (std::string line; std::getline(lines, line);) {
    failures += Contains(line, "Neúspěšné přihlášení uživatele");
    EXPECT_LE(line.size(), 400u) << line.substr(0, 400);
  }
  EXPECT_EQ(failures, static_cast<int>(std::size(cases))) << told.substr(0, 2000);
}

TEST_F(WebHttp, RefusesAnOversizedFormAndServesTheSessionOnAsBefore) {
  TBrowser browser(port_);
  browser.Show();
  const std::string users = Users();
  // Over the server's limit of 1 MiB per request, in a field the login page reads.
  const auto result = browser.PostEvent(
      "iwButLog", {{"iwLogin", std::string((1 << 20) + 1, 'a')}, {"iwPassword", "tajne"}});
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(Contains(result->body, "Odeslaný formulář je příliš velký, nebyl zpracován."))
      << result->body;
  const std::string html = browser.Show();
  EXPECT_EQ(browser.page, "fLogin");
  EXPECT_EQ(Label(html, "iwLog"), "Docházkový systém dorvan ") << "no login was tried";
  EXPECT_FALSE(Contains(html, "aaaa"));
  EXPECT_EQ(Users(), users);

  EXPECT_EQ(Label(LogIn(browser, "vedouci", "tajne"), "cLname"), "vedouci");
}

// The limits of the connections, from vk.ini or from the command line, which wins: the cap of one
// address's connections, and the memory for forms being sent, which forms of the largest size
// fill exactly.
TEST_F(WebHttp, VkIniLimitsTheConnectionsAndTheCommandLineOverridesIt) {
  std::ofstream(database_.Folder() / "vk.ini", std::ios::app)
      << "MAXCONNECTIONSPERADDRESS=3\nMAXBODYMEMORY=1\n";
  constexpr size_t Form = 64 << 10;
  const struct {
    const char *what;
    std::optional<size_t> cap, megabytes;
    int connections, forms;
  } cases[] = {
      {"vk.ini", std::nullopt, std::nullopt, 3, 16},
      {"the command line", 5, 2, 5, 32},
  };
  for (const auto &c : cases) {
    TServerOptions options;
    options.MaxConnectionsPerAddress = c.cap;
    options.MaxBodyMemory = c.megabytes;
    Start(options);
    TSockets kept;
    EXPECT_EQ(KeepConnections(port_, "127.0.0.1", c.connections + 2, kept), c.connections)
        << c.what;
    // Each form from an address of its own, below the cap.
    TSockets forms;
    for (int i = 0; i < c.forms; ++i)
      forms.fds.push_back(
          StartPost(port_, ("127.0.0." + std::to_string(10 + i)).c_str(), Form, Form / 2));
    const std::string another = RawExchange(
        port_, PostHead(Form, "Connection: close\r\n") + std::string(Form, 'a'), "127.0.0.2");
    EXPECT_TRUE(another.starts_with("HTTP/1.1 503 ")) << c.what << "\n" << another;
    // Every one of them had room.
    int taken = 0;
    for (const int sock : forms.fds) {
      char status[12] = {};
      taken += sock >= 0 && SendAll(sock, std::string(Form / 2, 'a')) &&
               recv(sock, status, sizeof status, MSG_WAITALL) == sizeof status &&
               std::string(status, sizeof status) == "HTTP/1.1 303";
    }
    EXPECT_EQ(taken, c.forms) << c.what;
  }
}

TEST_F(WebHttp, ThePasswordPageWritesOnlyWhatTheUsersTableHoldsAndEnterActsAsItsButton) {
  const std::string x32(32, 'x'), z32 = [] {
    std::string text;
    for (int i = 0; i < 32; ++i)
      text += "ž"; // one character of the code page, two bytes of UTF-8
    return text;
  }();
  const struct {
    const char *what;
    const char *event; // "" is Enter in an edit
    std::string first, second;
    std::string refusal; // lAuth's text, or "" when the password is written
  } cases[] = {
      {"a character outside the code page", "iwLogin", "ab😀", "ab😀",
       "Heslo obsahuje znak, který nelze uložit; zvolte jiné heslo"},
      {"one character too many", "iwLogin", x32 + "x", x32 + "x",
       "Heslo může mít nejvýše 32 znaků"},
      {"Enter with two different entries", "", "nove-1", "nove-2",
       "Hesla se neshodují, opakujte zadání znovu"},
      {"Enter with two equal entries", "", "Enter-1", "Enter-1", ""},
      {"the longest password", "iwLogin", x32, x32, ""},
      {"the longest in letters of two bytes", "iwLogin", z32, z32, ""},
  };
  std::string password = "admin";
  TBrowser browser(port_);
  for (const auto &c : cases) {
    LogIn(browser, "admin", password);
    if (browser.page == "fWelcome") {
      browser.PostEvent("ZmenaHesla");
      browser.Show();
    }
    ASSERT_EQ(browser.page, "fiwZmenaHesla") << c.what;
    const std::string users = Users();
    browser.PostEvent(c.event, {{"edPassword", c.first}, {"edPassword2", c.second}});
    const std::string html = browser.Show();
    EXPECT_FALSE(Contains(html, c.first)) << c.what << ": a typed password is never sent back";
    if (c.refusal.empty()) {
      EXPECT_EQ(browser.page, "fLogin") << c.what;
      EXPECT_TRUE(Contains(Users(), "LGNAME=admin;LGPASS=" + c.first + ";")) << c.what;
      password = c.first;
    } else {
      EXPECT_EQ(browser.page, "fiwZmenaHesla") << c.what;
      EXPECT_EQ(Label(html, "lAuth"), c.refusal) << c.what;
      EXPECT_TRUE(Contains(html, R"(id="lnkSignIn" name="event" value="lnkSignIn" class="iw-link")"
                                 R"( style="color:red;">login </button>)"))
          << html;
      EXPECT_EQ(Users(), users) << c.what << ": nothing is written";
    }
  }
}

TEST_F(WebHttp, EnterInEitherLoginFieldLogsInAndNeverSendsThePasswordBack) {
  const struct {
    const char *event; // "" is Enter in the name field
    const char *password;
    const char *page;
  } cases[] = {
      {"", "tajne", "fWelcome"},
      {"", "spatne-heslo", "fLogin"},
      {"iwPassword", "spatne-heslo", "fLogin"},
      {"iwButLog", "spatne-heslo", "fLogin"},
  };
  for (const auto &c : cases) {
    server_->Sessions().Clear();
    TBrowser browser(port_);
    browser.Show();
    browser.PostEvent(c.event, {{"iwLogin", "vedouci"}, {"iwPassword", c.password}});
    const std::string html = browser.Show();
    EXPECT_EQ(browser.page, c.page) << c.event << "/" << c.password;
    EXPECT_FALSE(Contains(html, c.password)) << c.event << "/" << c.password;
  }
}

// A form of a session that has ended, or of a login page shown before the server started anew, is
// not run: the login page says why and keeps the name that was typed on a login form, never the
// password.
TEST_F(WebHttp, AFormSentAfterTheSessionExpiredSaysSoOnTheLoginPageWithTheTypedName) {
  const struct {
    const char *what;
    const char *password; // of the login before
    const char *event;
    TFields fields;
    const char *name;         // in the login page's name field then
    const char *passwordText; // and in its password field
  } cases[] = {
      {"a login after a failed one",
       "spatne",
       "iwButLog",
       {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}},
       "vedouci",
       ""},
      {"a logout", "tajne", "Autorizace", {{"iwLogin", "vedouci"}}, "SUPERVISOR", "*****"},
  };
  for (const auto &c : cases) {
    TBrowser before(port_);
    LogIn(before, "vedouci", c.password);
    Start(); // ends every session, and the forms signed before are of another key
    TBrowser browser(port_);
    browser.cookie = before.cookie;
    browser.pageCookie = before.pageCookie;
    browser.page = before.page;
    browser.token = before.token;
    const auto posted = browser.PostEvent(c.event, c.fields);
    ASSERT_TRUE(posted) << c.what;
    EXPECT_EQ(posted->status, 303) << c.what;
    const std::string html = browser.Show();
    EXPECT_EQ(browser.page, "fLogin") << c.what << ": the form of the old session is not run";
    EXPECT_EQ(Label(html, "iwLog"), "Relace vypršela, přihlaste se prosím znovu") << c.what;
    EXPECT_EQ(testsupport::HiddenField(html, "iwLogin"), c.name) << c.what;
    EXPECT_EQ(testsupport::HiddenField(html, "iwPassword"), c.passwordText) << c.what;
    EXPECT_FALSE(Contains(html, "tajne")) << c.what;
  }

  TBrowser browser(port_);
  EXPECT_EQ(Label(LogIn(browser, "vedouci", "tajne"), "cLname"), "vedouci");
  server_->Sessions().Clear();
  EXPECT_EQ(Label(browser.Show(), "iwLog"), "Docházkový systém dorvan ")
      << "a page merely shown again has nothing to say";
}

// A browser that nobody is logged in to keeps nothing on the server, so that no flood of clients
// that never log in can end or push out the session of someone between two logins. Ten clients
// flood the server, each at up to 200 requests a second: five ask for the login page without a
// cookie, and five make sessions of their own as such a client would, posting the page's signed
// form (with an event the page does not have) and asking for the page with the cookie. Meanwhile
// six browsers log in after a failed login, after Odhlášení and after the first login's new
// password, each taking 10 and 60 seconds to type the login that follows into the page it was
// shown: each gets in. The page after the failed login says so, with the typed name. A browser
// that finds the data module with another of them tries again.
TEST_F(WebHttp, AFloodOfClientsThatNeverLogInLocksNobodyOutBetweenLogins) {
  database_.Exec("insert into SHAD (LGNUM, LGNAME, LGPASS, AKT, RD, OMEZPLATNOST) "
                 "values (5, 'druhy', 'druhy', 1, 0, 0)");
  database_.Transaction().Commit();
  Start(); // reads the users anew
  std::atomic<bool> flooding = true;
  std::atomic<long> pages = 0, posts = 0;
  std::vector<std::thread> flood;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i)
    flood.emplace_back([&, makesSessions = i % 2 == 1] {
      TBrowser client(port_);
      for (int request = 0; flooding && request < 200 * 120; ++request) {
        std::this_thread::sleep_until(start + request * std::chrono::milliseconds(5));
        if (!makesSessions || request % 2 == 0) {
          client.cookie.clear();
          if (const auto page = client.Get(); page && page->status == 200)
            ++pages;
        } else {
          if (const auto posted = client.PostEvent("nothing"); posted && posted->status == 303)
            ++posts;
          client.Show();
        }
      }
    });

  // Posts until the data module is free for the browser, and answers the page it then shows.
  const auto post = [](TBrowser &browser, const char *event, const TFields &fields) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto posted = browser.PostEvent(event, fields);
      if (posted && posted->status != 409)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return browser.Show();
  };
  const auto logIn = [&post](TBrowser &browser, const char *name, const char *password) {
    return post(browser, "iwButLog", {{"iwLogin", name}, {"iwPassword", password}});
  };
  const struct {
    const char *step; // before the login that is typed
    int typing;       // seconds
    const char *name, *password, *newPassword;
  } cases[] = {
      {"a failed login", 10, "vedouci", "tajne", nullptr},
      {"a failed login", 60, "vedouci", "tajne", nullptr},
      {"Odhlášení", 10, "vedouci", "tajne", nullptr},
      {"Odhlášení", 60, "vedouci", "tajne", nullptr},
      {"a new password", 10, "admin", "admin", "nove-admin"},
      {"a new password", 60, "druhy", "druhy", "nove-druhy"},
  };
  std::atomic<int> welcomed = 0;
  std::vector<std::thread> browsers;
  for (const auto &c : cases)
    browsers.emplace_back([&] {
      const std::string what = std::string(c.step) + ", " + std::to_string(c.typing) + " s";
      const bool failing = std::string_view(c.step) == "a failed login";
      TBrowser browser(port_);
      browser.Show();
      if (failing) {
        const std::string html = logIn(browser, c.name, "spatne");
        EXPECT_EQ(Label(html, "iwLog"), "Spatne zadany login/password") << what;
        EXPECT_EQ(testsupport::HiddenField(html, "iwLogin"), c.name) << what;
      } else if (c.newPassword) {
        logIn(browser, c.name, c.password);
        EXPECT_EQ(browser.page, "fiwZmenaHesla") << what;
        post(browser, "iwLogin", {{"edPassword", c.newPassword}, {"edPassword2", c.newPassword}});
      } else {
        logIn(browser, c.name, c.password);
        EXPECT_EQ(browser.page, "fWelcome") << what;
        post(browser, "Autorizace", {});
      }
      EXPECT_EQ(browser.page, "fLogin") << what;
      // The login is typed into the page shown then, and posted with its form.
      std::this_thread::sleep_for(std::chrono::seconds(c.typing));
      logIn(browser, c.name, c.newPassword ? c.newPassword : c.password);
      if (browser.page == "fWelcome") {
        ++welcomed;
        post(browser, "Autorizace", {}); // gives the data module back
      } else {
        ADD_FAILURE() << what << ": " << Label(browser.Show(), "iwLog");
      }
    });
  for (auto &browser : browsers)
    browser.join();
  flooding = false;
  for (auto &client : flood)
    client.join();
  std::printf("beside %ld login pages and %ld posted forms of clients that never log in: %d of 6 "
              "users in after typing, %zu sessions kept at the end\n",
              pages.load(), posts.load(), welcomed.load(), server_->Sessions().Count());
  EXPECT_EQ(welcomed, 6);
  EXPECT_GT(pages, 5000);
  EXPECT_GT(posts, 1000) << "the clients' forms were taken";
  EXPECT_EQ(server_->Sessions().Count(), 0u) << "nobody is logged in, and nothing is kept";
}

TEST_F(WebHttp, ALoginGivesTheSessionANewCookieAndTokenAndTheOldOnesReachNothing) {
  TBrowser browser(port_);
  LogIn(browser, "vedouci", "spatne"); // the server keeps the session from here on
  const std::string planted = browser.cookie, plantedToken = browser.token;
  const auto posted =
      browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
  ASSERT_TRUE(posted);
  EXPECT_TRUE(posted->has_header("Set-Cookie"));
  EXPECT_NE(browser.cookie, planted);
  EXPECT_EQ(Label(browser.Show(), "cLname"), "vedouci");
  EXPECT_NE(browser.token, plantedToken);

  TBrowser intruder(port_);
  intruder.cookie = planted;
  intruder.Show();
  EXPECT_EQ(intruder.page, "fLogin");
  EXPECT_NE(intruder.token, browser.token);

  // The user's page posted with the old token, from the intruder and from the user's browser.
  for (TBrowser *sender : {&intruder, &browser}) {
    const auto logout =
        sender->Post({{"page", "fWelcome"}, {"token", plantedToken}, {"event", "Autorizace"}});
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->status, 303);
  }
  EXPECT_EQ(Label(browser.Show(), "cLname"), "vedouci") << "still logged in";
}

TEST_F(WebHttp, FailedLoginsAreToldWithNameAndAddressAndRefusedUncheckedAfterFive) {
  TBrowser browser(port_);
  browser.Show();
  const auto attempt = [&](const char *name, const char *password) {
    browser.PostEvent("iwButLog", {{"iwLogin", name}, {"iwPassword", password}});
    return browser.Show();
  };
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(
        Contains(attempt("vedouci\nforged line", "heslo-1234"), "Spatne zadany login/password"));
  std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(told, "Neúspěšné přihlášení uživatele \"vedouci?forged line\" z adresy "
                             "127.0.0.1\n"))
      << told;
  EXPECT_FALSE(Contains(told, "heslo-1234")) << told;

  // Within three seconds of the fifth failure even the right password is not checked; the attempt
  // is told like a failed one.
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  const std::string refused = attempt("vedouci", "tajne");
  told = ::testing::internal::GetCapturedStderr();
  if (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    EXPECT_TRUE(Contains(refused, "Příliš mnoho neúspěšných pokusů, zkuste to prosím za chvíli "
                                  "znovu"))
        << refused;
    EXPECT_EQ(browser.page, "fLogin");
    EXPECT_TRUE(Contains(told, "Neúspěšné přihlášení uživatele \"vedouci\" z adresy 127.0.0.1"))
        << told;
  }
}

// Names typed into failed logins, against the line that tells of each: a character that would
// break the line in a viewer of the log, or turn the direction of its text and of the address after
// it, shows as "?": the controls (C0, DEL, and C1 with NEL and the one-character CSI), the line and
// paragraph separators, and the bidirectional marks, embeddings, overrides and isolates. Their
// neighbours and any other text stay as typed, cut to 64 characters. Before, only C0 and DEL were
// replaced, and a NEL or U+2028 in a name forged a second line.
TEST_F(WebHttp, ANameToldOfAFailedLoginShowsNothingThatBreaksOrTurnsTheLine) {
  const auto times = [](const std::string &text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
      repeated += text;
    return repeated;
  };
  const struct {
    const char *what;
    std::string name, told; // typed, and as the line shows it
  } cases[] = {
      {"a forged line, reversed", "ab\u0085cd\u2028ef\u202Egh\u2066ij\u009Bkl",
       "ab?cd?ef?gh?ij?kl"},
      {"C0 and DEL", "a\tb\rc\x1B[2Jd\x7F", "a?b?c?[2Jd?"},
      {"the ends of C1", "\u0080x\u009F", "?x?"},
      {"the separators", "a\u2028b\u2029c", "a?b?c"},
      {"the marks", "\u061C\u200E\u200F", "???"},
      {"the embeddings and overrides", "\u202A\u202B\u202C\u202D\u202E", "?????"},
      {"the isolates", "\u2066\u2067\u2068\u2069", "????"},
      {"neighbours", "\u00A0\u061B\u200D\u2027\u202F\u2070",
       "\u00A0\u061B\u200D\u2027\u202F\u2070"},
      {"Czech and an emoji", "Žluťoučký kůň 😀", "Žluťoučký kůň 😀"},
      {"cut after 64 characters", times("ž", 63) + "\u2028xyz", times("ž", 63) + "?..."},
  };
  TBrowser browser(port_);
  ::testing::internal::CaptureStderr();
  for (const auto &c : cases)
    LogIn(browser, c.name, "spatne");
  const std::string told = ::testing::internal::GetCapturedStderr();
  for (const auto &c : cases)
    EXPECT_TRUE(Contains("\n" + told, "\nNeúspěšné přihlášení uživatele \"" + c.told +
                                          "\" z adresy 127.0.0.1\n"))
        << c.what;
  EXPECT_EQ(LinesWith(told, "Neúspěšné přihlášení uživatele"), static_cast<int>(std::size(cases)))
      << told;
}

// Bursts of login posts at once, each from an address that has not posted before: forty browsers
// post a wrong password, the heads and all but the last byte of their forms first, then the last
// bytes together. However the posts meet the throttle and the one data module, no burst gets more
// than five passwords checked; each other post is held back, or answered as one that finds the
// module taken (409): it does, or as many posts of its address as it has free failures are under
// way. Before, a post let through while its address had fewer than five failures was checked even
// when five had failed by then: six to eight checks.
TEST_F(WebHttp, ABurstOfLoginsFromANewAddressGetsNoMoreChecksThanTheFreeFailures) {
  constexpr int bursts = 10, posts = 40;
  const std::string checked = "Spatne zadany login/password";
  std::map<std::string, int> shown; // the pages after the posts of every burst, by what they say
  int refused = 0;                  // posts answered 409
  ::testing::internal::CaptureStderr();
  for (int burst = 0; burst < bursts; ++burst) {
    const std::string from = "127.0.7." + std::to_string(burst + 1);
    std::vector<std::unique_ptr<TBrowser>> browsers;
    std::vector<std::string> requests;
    TSockets sockets;
    for (int i = 0; i < posts; ++i) {
      browsers.push_back(std::make_unique<TBrowser>(port_));
      TBrowser &browser = *browsers.back();
      browser.Show();
      const std::string form = testsupport::UrlEncoded({{"page", browser.page},
                                                        {"token", browser.token},
                                                        {"event", "iwButLog"},
                                                        {"iwLogin", "vedouci"},
                                                        {"iwPassword", "spatne"}});
      requests.push_back(
          PostHead(form.size(), "Cookie: " + browser.Cookies() + "\r\nConnection: close\r\n") +
          form);
    }
    // The posts wait for their last byte only while the others are sent, well within the
    // server's time for a request, however slow the pages before them were.
    for (const std::string &request : requests) {
      sockets.fds.push_back(testsupport::ConnectTo(port_, from.c_str()));
      ASSERT_GE(sockets.fds.back(), 0) << std::strerror(errno);
      ASSERT_TRUE(SendAll(sockets.fds.back(), request.substr(0, request.size() - 1)));
    }
    const auto sent = std::chrono::steady_clock::now();
    for (int i = 0; i < posts; ++i)
      SendAll(sockets.fds[i], requests[i].substr(requests[i].size() - 1));
    int checks = 0;
    for (int i = 0; i < posts; ++i) {
      const std::string answer = testsupport::ReadToEnd(sockets.fds[i]);
      const std::string status = answer.substr(0, 12);
      EXPECT_TRUE(status == "HTTP/1.1 303" || status == "HTTP/1.1 409") << answer.substr(0, 200);
      std::istringstream head(answer.substr(0, answer.find("\r\n\r\n")));
      for (std::string line; std::getline(head, line);)
        if (line.starts_with("Set-Cookie: "))
          browsers[i]->TakeCookie(line.substr(12, line.find('\r') - 12));
      const std::string said = Label(browsers[i]->Show(), "iwLog");
      ++shown[status.substr(9) + " " + said];
      checks += said == checked;
      refused += status == "HTTP/1.1 409";
    }
    // A burst slowed past the delay between turns (a sanitizer build on a busy machine) has had
    // turns of its own: the first comes a delay after the failure that ended the free ones.
    const auto turns = (std::chrono::steady_clock::now() - sent) / iw::TThrottleSettings{}.Delay;
    EXPECT_LE(checks, 5 + turns) << "burst " << burst + 1;
  }
  const std::string told = ::testing::internal::GetCapturedStderr();
  for (const auto &[page, count] : shown)
    std::printf("%d posts: %s\n", count, page.c_str());
  EXPECT_GT(shown["303 " + checked], 0);
  EXPECT_EQ(LinesWith(told, "Neúspěšné přihlášení uživatele \"vedouci\" z adresy 127.0.7."),
            bursts * posts - refused)
      << "every post but those answered 409 is told as a failed login";
}

TEST_F(WebHttp, OnlyALoggedInSessionKeepsTheDataModule) {
  const struct {
    const char *what;
    std::vector<std::pair<const char *, const char *>> logins; // name, password, in turn
    const char *event; // then posted on the page the browser is on, if any
    bool keeps;
  } cases[] = {
      {"a failed login", {{"vedouci", "spatne"}}, nullptr, false},
      {"two failed logins", {{"vedouci", "spatne"}, {"nikdo", ""}}, nullptr, false},
      {"a login", {{"vedouci", "tajne"}}, nullptr, true},
      {"a login and Odhlášení", {{"vedouci", "tajne"}}, "Autorizace", false},
      {"a login and a new password", {{"admin", "admin"}}, "iwLogin", false},
  };
  for (const auto &c : cases) {
    server_->Sessions().Clear();
    TBrowser first(port_);
    for (const auto &[name, password] : c.logins)
      LogIn(first, name, password);
    if (c.event) {
      first.PostEvent(c.event, {{"edPassword", "admin"}, {"edPassword2", "admin"}});
      first.Show();
      EXPECT_EQ(first.page, "fLogin") << c.what;
    }
    TBrowser next(port_);
    next.Show();
    const auto posted =
        next.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
    ASSERT_TRUE(posted) << c.what;
    EXPECT_EQ(posted->status, c.keeps ? 409 : 303) << c.what;
    EXPECT_EQ(Contains(posted->body, "There are no available objects in the pool"), c.keeps)
        << c.what;
    next.Show();
    EXPECT_EQ(next.page, c.keeps ? "fLogin" : "fWelcome") << c.what;
  }
}

// The bytes of an answer's head as it came, within a few: the status line (at most 40), each header
// and the blank line.
size_t AnswerHeadSize(const httplib::Response &answer) {
  size_t size = 40 + 2;
  for (const auto &[name, value] : answer.headers)
    size += name.size() + 2 + value.size() + 2;
  return size;
}

// Logins whose requests carry other cookies of the host name, in steps across the largest head
// that leaves room in a connection's memory for the answer's. Each is answered: done, with the
// user's session kept, or refused with 431 before the page runs, which leaves the data module to
// the next user. So is each failed login of a name of 255 characters of four bytes, whose answer
// carries the server's largest head. The server used to log the user in and then close the
// connection without a word, and held the module for the session's time: the next login got 409.
TEST_F(WebHttp, ALoginWhoseHeadFillsItsConnectionIsAnsweredOrRefusedBeforeThePageRuns) {
  int done = 0, refused = 0;
  for (size_t size = 6400; size <= 8000; size += 50) {
    TBrowser browser(port_);
    browser.otherCookies = "other=" + std::string(size, 'o');
    browser.Show();
    const auto posted =
        browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
    ASSERT_TRUE(posted) << size << " B of other cookies: no answer";
    if (posted->status == 303) {
      ++done;
      EXPECT_EQ(server_->Sessions().Count(), 1u) << size << " B: logged in";
    } else {
      ++refused;
      EXPECT_EQ(posted->status, 431) << size << " B";
      EXPECT_EQ(server_->Sessions().Count(), 0u) << size << " B: the page has not run";
      TBrowser next(port_);
      EXPECT_EQ(Label(LogIn(next, "vedouci", "tajne"), "cLname"), "vedouci")
          << size << " B: the data module is free";
    }
    server_->Sessions().Clear();
  }
  EXPECT_GT(done, 0);
  EXPECT_GT(refused, 0);
  std::string name;
  for (int i = 0; i < 255; ++i)
    name += "😀";
  size_t largestHead = 0;
  for (size_t size = 5000; size <= 8000; size += 100) {
    TBrowser browser(port_);
    browser.otherCookies = "other=" + std::string(size, 'o');
    browser.Show();
    const auto posted = browser.PostEvent("iwButLog", {{"iwLogin", name}, {"iwPassword", "x"}});
    ASSERT_TRUE(posted) << size << " B of other cookies: no answer to a failed login";
    EXPECT_TRUE(posted->status == 303 || posted->status == 431) << size << " B: " << posted->status;
    if (posted->status == 303) {
      EXPECT_GT(browser.pageCookie.size(), 1000u) << "the page's cookie carries the name back";
      largestHead = std::max(largestHead, AnswerHeadSize(*posted));
    }
  }
  // Within the room that every request leaves for its answer's head, 2 KiB, with some to spare.
  EXPECT_LT(largestHead, 1950u);
  std::printf("largest answer head of a failed login: %zu B\n", largestHead);
}

TEST_F(WebHttp, BrowsersLoggingInAtOnceTakeTheDataModuleInTurn) {
  // Four browsers log in and out over and over, each on a thread of its own. A login finds the
  // module free and reaches the welcome page, or finds it taken and is told so; no two browsers
  // are ever logged in together. Each browser's first page comes to this thread: the HTTP
  // library's client builds a static of its own on its first answer, in library code whose guard
  // ThreadSanitizer cannot see.
  std::vector<std::unique_ptr<TBrowser>> windows;
  for (int i = 0; i < 4; ++i) {
    windows.push_back(std::make_unique<TBrowser>(port_));
    windows.back()->Show();
  }
  std::atomic<int> inside = 0, welcomed = 0, unexpected = 0;
  std::atomic<bool> overlapped = false;
  std::vector<std::thread> browsers;
  for (auto &window : windows)
    browsers.emplace_back([&, &browser = *window] {
      for (int round = 0; round < 5; ++round) {
        const auto posted =
            browser.PostEvent("iwButLog", {{"iwLogin", "vedouci"}, {"iwPassword", "tajne"}});
        browser.Show();
        if (posted && posted->status == 303 && browser.page == "fWelcome") {
          // From the answer to the login to the answer to the logout the module is this
          // browser's.
          if (inside++ > 0)
            overlapped = true;
          ++welcomed;
          browser.PostEvent("Autorizace");
          --inside;
          browser.Show();
          unexpected += browser.page != "fLogin";
        } else if (!posted || posted->status != 409 ||
                   !Contains(posted->body, "There are no available objects in the pool") ||
                   browser.page != "fLogin") {
          ++unexpected;
        }
      }
    });
  for (auto &browser : browsers)
    browser.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_FALSE(overlapped);
  EXPECT_GT(welcomed, 0);

  TBrowser last(port_);
  LogIn(last, "vedouci", "tajne");
  EXPECT_EQ(last.page, "fWelcome") << "the module is free again";
}

TEST_F(WebHttp, IdleAndTricklingConnectionsDoNotHoldUpALogin) {
  const double alone = SecondsToLogIn(port_);
  ASSERT_LT(alone, 10.0);

  std::vector<std::unique_ptr<TRawConnection>> idle, slow;
  for (int i = 0; i < 100; ++i)
    idle.push_back(std::make_unique<TRawConnection>(port_));
  for (int i = 0; i < 50; ++i)
    slow.push_back(std::make_unique<TRawConnection>(port_));
  // Each slow client sends a byte of its headers every half second, never finishing them; the
  // thread stops with the test, and after 30 seconds in any case.
  std::atomic<bool> stop = false;
  std::thread trickle([&] {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(100, 'a');
    for (size_t i = 0; i < request.size() && !stop && i < 60; ++i) {
      for (auto &connection : slow)
        connection->Send(request.substr(i, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(1)); // every connection is in by now
  const double loaded = SecondsToLogIn(port_);
  stop = true;
  trickle.join();
  int connected = 0;
  for (const auto &connection : idle)
    connected += connection->Connected();
  std::printf("login and welcome page: %.0f ms alone, %.0f ms beside %d idle and 50 trickling "
              "connections\n",
              alone * 1000, loaded * 1000, connected);
  EXPECT_EQ(connected, 100);
  // Starved, the login would wait for idle connections to reach their deadline of 5 seconds,
  // round after round; a login on a busy machine takes a fraction of a second.
  EXPECT_LT(loaded, 3.0);
}

TEST_F(WebHttp, TheLoginPageComesNoSlowerOverAKeptConnectionThanOverANewOne) {
  if (testsupport::Sanitized)
    GTEST_SKIP() << "a speed figure: measured in the plain build";
  TBrowser browser(port_);
  browser.Show();
  // Rounds of each kind in turn, the best round of each compared: a busy moment of the machine
  // slows a round, never speeds one up.
  constexpr int rounds = 10, perRound = 20;
  double fresh = std::numeric_limits<double>::infinity(), kept = fresh;
  for (int round = 0; round < rounds; ++round) {
    fresh = std::min(fresh, SecondsForPages(port_, browser.cookie, false, perRound));
    kept = std::min(kept, SecondsForPages(port_, browser.cookie, true, perRound));
  }
  std::printf("login page: %.0f requests/s on new connections, %.0f on one kept connection\n",
              perRound / fresh, perRound / kept);
  // A kept connection saves the connect, so it must not be slower; waiting on delayed
  // acknowledgements cost it 40 ms a page. The margin of half that is far above what a busy
  // machine adds to the best round.
  EXPECT_LT((kept - fresh) / perRound, 0.020);
}

} // namespace
} // namespace web
