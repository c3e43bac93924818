// Talking to the web server as a browser does in tests: form bodies, hidden fields of a page.
#pragma once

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

} // namespace testsupport
