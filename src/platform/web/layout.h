// The frame every page is shown in (a left menu area and a content area inside the one form that
// posts the page's events), the error page, and the static files they use.
#pragma once

#include <string>
#include <string_view>

namespace iw {

struct TPageParts {
  std::string Title;
  std::string PageName;
  std::string Token;
  std::string Menu;  // markup; no menu area when empty
  std::string Body;  // markup
  std::string Alert; // a message box shown once; none when empty
};

std::string RenderPage(const TPageParts &parts);
// The page that answers a request whose handler failed; `message` is shown as text.
std::string RenderErrorPage(std::string_view title, std::string_view message);

// URLs and contents of the static files.
inline constexpr std::string_view StyleSheetUrl = "/static/iw.css";
inline constexpr std::string_view LogoUrl = "/static/logo.svg";
std::string_view StyleSheet();
std::string_view Logo();

} // namespace iw
