// Reading a page's markup as a browser shows it: the rows of a grid, the entries of a selector.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::string>;

// The body rows of a grid of the page, each row's cells joined by "|", as the markup holds them.
inline Rows GridRows(const std::string &html, const std::string &id) {
  Rows rows;
  size_t at = html.find("<table id=\"" + id + "\"");
  if (at == std::string::npos)
    return {"<no grid>"};
  const size_t end = html.find("</table>", at);
  at = html.find("<tbody>", at); // the header row is not a row of the table's data
  while ((at = html.find("<tr>", at)) < end) {
    const size_t rowEnd = html.find("</tr>", at);
    std::string row;
    const char *separator = "";
    for (size_t cell = html.find("<td", at); cell < rowEnd; cell = html.find("<td", cell + 1)) {
      const size_t text = html.find('>', cell) + 1;
      row += separator + html.substr(text, html.find("</td>", text) - text);
      separator = "|";
    }
    rows.push_back(row);
    at = rowEnd;
  }
  return rows;
}

// The position the selector posts for its entry whose text is `text`, or "" when it has none.
inline std::string OptionValue(const std::string &html, const std::string &id,
                               const std::string &text) {
  const size_t select = html.find("<select id=\"" + id + "\"");
  if (select == std::string::npos)
    return {};
  const size_t end = html.find("</select>", select);
  for (size_t at = html.find("<option value=\"", select); at < end;
       at = html.find("<option value=\"", at + 1)) {
    const size_t value = at + 15;
    const size_t label = html.find('>', at) + 1;
    if (html.substr(label, html.find("</option>", label) - label) == text)
      return html.substr(value, html.find('"', value) - value);
  }
  return {};
}

// The texts of a selector's entries, and which is selected ("*" before it).
inline Rows Options(const std::string &html, const std::string &id) {
  Rows options;
  const size_t select = html.find("<select id=\"" + id + "\"");
  if (select == std::string::npos)
    return {"<no selector>"};
  const size_t end = html.find("</select>", select);
  for (size_t at = html.find("<option ", select); at < end; at = html.find("<option ", at + 1)) {
    const size_t tagEnd = html.find('>', at);
    const bool selected = html.substr(at, tagEnd - at).find(" selected") != std::string::npos;
    options.push_back((selected ? "*" : "") +
                      html.substr(tagEnd + 1, html.find("</option>", tagEnd) - tagEnd - 1));
  }
  return options;
}

} // namespace testsupport
