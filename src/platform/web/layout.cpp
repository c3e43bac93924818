// The page layout, the error page, the style sheet and the logo, as templates built into the
// program.
#include "platform/web/layout.h"

#include "platform/web/template.h"

namespace iw {

namespace {

// iwPost sends the page's form with an event of the caller's choosing: combo boxes and check boxes
// post on change, edits on Enter. The hidden first button makes Enter in any other edit post the
// page's default action instead of the first button on the page.
constexpr std::string_view PageTemplate = R"(<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}}</title>
<link rel="stylesheet" href="{{styleSheet}}">
<script>
function iwPost(form, name) {
  var field = document.createElement('input');
  field.type = 'hidden';
  field.name = 'event';
  field.value = name;
  form.appendChild(field);
  form.submit();
}
function iwEnter(e, form, name) {
  if (e.key === 'Enter') {
    e.preventDefault();
    iwPost(form, name);
  }
}
</script>
</head>
<body>
<form class="iw-page" method="post" action="/" autocomplete="off">
<input type="hidden" name="page" value="{{page}}">
<input type="hidden" name="token" value="{{token}}">
<button type="submit" name="event" value="" class="iw-default" tabindex="-1" aria-hidden="true"></button>
{{#hasMenu}}
<nav class="iw-menu">
{{{menu}}}
</nav>
{{/hasMenu}}
<main class="iw-content">
{{{body}}}
</main>
</form>
{{#hasAlert}}
<div id="iw-alert" data-text="{{alert}}" hidden></div>
<script>alert(document.getElementById('iw-alert').dataset.text);</script>
{{/hasAlert}}
</body>
</html>
)";

// The error page has no form, token, menu or script, so it needs nothing of a session. The message
// goes in double braces inside a pre-wrap paragraph, which keeps its line breaks, and the link
// leads back to "/".
constexpr std::string_view ErrorTemplate = R"(<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<title>{{title}}</title>
<link rel="stylesheet" href="{{styleSheet}}">
</head>
<body class="iw-error-page">
<main class="iw-content">
<h1>Error</h1>
<p class="iw-error">{{message}}</p>
<p><a href="/">Back to the application</a></p>
</main>
</body>
</html>
)";

constexpr std::string_view Css = R"(*, *::before, *::after { box-sizing: border-box; }
html, body { margin: 0; height: 100%; }
body {
  font-family: "Segoe UI", Tahoma, Verdana, sans-serif;
  font-size: 10pt;
  color: #222;
  background: #fff;
}
.iw-page { display: flex; min-height: 100vh; margin: 0; }
.iw-default { display: none; }
.iw-menu {
  flex: 0 0 132px;
  display: flex;
  flex-direction: column;
  gap: 0.4em;
  padding: 1em 0.6em;
  background: #f0e68c;
}
.iw-content { flex: 1 1 auto; padding: 1em 1.5em; min-width: 0; }
.iw-row { margin: 0.4em 0; }
.iw-titlebar {
  background: #f0e68c;
  padding: 0.5em 1em;
  margin: -1em -1.5em 1em;
}
.iw-label { white-space: pre-wrap; }
.iw-edit, .iw-combo, .iw-memo {
  font: inherit;
  padding: 0.25em 0.4em;
  border: 1px solid #999;
  border-radius: 3px;
}
.iw-memo { display: block; min-width: 30em; min-height: 6em; }
.iw-button {
  font: inherit;
  padding: 0.3em 1.2em;
  border: 1px solid #777;
  border-radius: 3px;
  background: #eee;
  cursor: pointer;
}
.iw-button:hover { background: #ddd; }
.iw-link {
  font: inherit;
  padding: 0;
  border: none;
  background: none;
  color: #1a0dab;
  text-align: left;
  text-decoration: underline;
  cursor: pointer;
}
.iw-check { cursor: pointer; }
.iw-image { max-width: 100%; }
.iw-grid { border-collapse: collapse; border: 1px solid #000; }
.iw-grid th, .iw-grid td {
  border: 1px solid #000;
  padding: 0;
  white-space: pre;
  text-align: left;
}
.iw-grid caption { text-align: left; font-weight: bold; }
.iw-error { color: #800000; white-space: pre-wrap; }
)";

// The logo served at LogoUrl: a 96 by 96 SVG of a rounded square holding a circle and two strokes
// from its centre, drawn in the menu's colour #f0e68c.
constexpr std::string_view LogoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">
<rect x="4" y="4" width="88" height="88" rx="14" fill="#4b0082"/>
<circle cx="48" cy="48" r="30" fill="none" stroke="#f0e68c" stroke-width="6"/>
<path d="M48 28 V48 L62 58" fill="none" stroke="#f0e68c" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
)";

} // namespace

std::string RenderPage(const TPageParts &parts) {
  // The menu area appears only for a non-empty Menu, and the alert only for a non-empty Alert.
  // Menu and Body go in triple braces as markup, while title, page, token and alert go in double
  // braces. The page name and token land in the hidden fields that each post sends back. The alert
  // text sits in a data attribute that the script reads, rather than inside the script itself.
  return RenderTemplate(PageTemplate, TTemplateValues()
                                          .Set("title", parts.Title)
                                          .Set("styleSheet", std::string(StyleSheetUrl))
                                          .Set("page", parts.PageName)
                                          .Set("token", parts.Token)
                                          .Set("hasMenu", !parts.Menu.empty())
                                          .Set("menu", parts.Menu)
                                          .Set("body", parts.Body)
                                          .Set("hasAlert", !parts.Alert.empty())
                                          .Set("alert", parts.Alert));
}

std::string RenderErrorPage(std::string_view title, std::string_view message) {
  // The views are copied into strings to become template values. The style sheet link is the same
  // as on the regular pages.
  return RenderTemplate(ErrorTemplate, TTemplateValues()
                                           .Set("title", std::string(title))
                                           .Set("styleSheet", std::string(StyleSheetUrl))
                                           .Set("message", std::string(message)));
}

// Returns a view of a constant with static storage, so it stays valid for the whole run of the
// program.
std::string_view StyleSheet() { return Css; }

// Like StyleSheet, the view refers to a constant and never dangles.
std::string_view Logo() { return LogoSvg; }

} // namespace iw
