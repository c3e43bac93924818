// Talking to the web server as a browser does in tests: form bodies, hidden fields of a page, and
// a browser window that keeps its session cookie.
#pragma once

#include <httplib.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using TFields = std::vector<std::pair<std::string, std::string>>;

inline bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

inline std::string UrlEncoded(const TFields &fields) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string body;
  for (const auto &[name, value] : fields) {
    body += (body.empty() ? "" : "&") + name + "=";
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
        body += c;
      } else {
        body += '%';
        body += hex[u >> 4];
        body += hex[u & 0xF];
      }
    }
  }
  return body;
}

inline std::string HiddenField(const std::string &html, const std::string &name) {
  const std::string start = "name=\"" + name + "\" value=\"";
  const size_t begin = html.find(start);
  if (begin == std::string::npos)
    return {};
  const size_t value = begin + start.size();
  return html.substr(value, html.find('"', value) - value);
}

// A browser window: it keeps the session cookie and the cookie of the page that the server does not
// keep, and posts with the page name and token of the last page it got, as that page's form would.
class TBrowser {
public:
  explicit TBrowser(int port) : client_("127.0.0.1", port) {
    client_.set_connection_timeout(2);
    client_.set_read_timeout(10);
    client_.set_write_timeout(10);
    client_.set_decompress(false);
  }

  httplib::Result Get(const std::string &path = "/", const std::string &encoding = "identity") {
    auto result = client_.Get(path, Headers(encoding));
    Remember(result);
    if (result && path == "/") {
      page = HiddenField(result->body, "page");
      token = HiddenField(result->body, "token");
    }
    return result;
  }
  // The page as the browser shows it after a post's redirect.
  std::string Show() {
    const auto result = Get();
    return result ? result->body : std::string();
  }
  httplib::Result Post(const TFields &fields) {
    auto result = client_.Post("/", Headers("identity"), UrlEncoded(fields),
                               "application/x-www-form-urlencoded");
    Remember(result);
    return result;
  }
  httplib::Result PostEvent(const std::string &event, TFields values = {}) {
    values.insert(values.begin(), {{"page", page}, {"token", token}, {"event", event}});
    return Post(values);
  }

  // The value of the Cookie header that the browser sends, or "".
  std::string Cookies() const {
    std::string all;
    for (const std::string *part : {&otherCookies, &cookie, &pageCookie})
      if (!part->empty())
        all += (all.empty() ? "" : "; ") + *part;
    return all;
  }
  // Takes the cookie of a Set-Cookie header's value.
  void TakeCookie(const std::string &header) {
    const std::string pair = header.substr(0, header.find(';'));
    if (pair.starts_with("iw_page="))
      pageCookie = pair == "iw_page=" ? "" : pair; // dropped, or kept
    else
      cookie = pair;
  }

  std::string cookie;       // "iw_session=..."
  std::string pageCookie;   // "iw_page=...", or "" when the server dropped it
  std::string otherCookies; // "name=value; ..." of other sites on the host name, sent along
  std::string page;
  std::string token;

private:
  httplib::Headers Headers(const std::string &encoding) const {
    httplib::Headers headers{{"Accept-Encoding", encoding}};
    if (const std::string all = Cookies(); !all.empty())
      headers.emplace("Cookie", all);
    return headers;
  }
  void Remember(const httplib::Result &result) {
    if (!result)
      return;
    for (size_t i = 0; i < result->get_header_value_count("Set-Cookie"); ++i)
      TakeCookie(result->get_header_value("Set-Cookie", i));
  }

  httplib::Client client_;
};

} // namespace testsupport
