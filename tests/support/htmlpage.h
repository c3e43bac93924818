// Reading a page's markup as a browser shows it: the rows of a grid, the entries of a selector.
#pragma once

#include <string>
#include <utility>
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

// The position the selector posts for its first entry whose text begins with `text` (a person's
// name, which the entry follows with a title), or "" when it has none.
inline std::string OptionValueStartingWith(const std::string &html, const std::string &id,
                                           const std::string &text) {
  for (const std::string &option : Options(html, id)) {
    const std::string shown = option.substr(option.starts_with('*') ? 1 : 0);
    if (shown.starts_with(text))
      return OptionValue(html, id, shown);
  }
  return {};
}

// A text of the markup as the browser reads it: the entities of the escaping undone.
inline std::string HtmlText(const std::string &markup) {
  std::string text;
  for (size_t at = 0; at < markup.size();) {
    const size_t end = markup.find(';', at);
    if (markup[at] != '&' || end == std::string::npos || end - at > 8) {
      text += markup[at++];
      continue;
    }
    const std::string entity = markup.substr(at + 1, end - at - 1);
    if (entity == "amp")
      text += '&';
    else if (entity == "lt")
      text += '<';
    else if (entity == "gt")
      text += '>';
    else if (entity == "quot")
      text += '"';
    else if (entity.starts_with("#x") || entity.starts_with("#X"))
      text += static_cast<char>(std::stoi(entity.substr(2), nullptr, 16));
    else if (entity.starts_with('#'))
      text += static_cast<char>(std::stoi(entity.substr(1)));
    else
      text += markup.substr(at, end - at + 1);
    at = end + 1;
  }
  return text;
}

// The value of an attribute of the tag that starts at `tag`, and whether the tag has it.
inline std::pair<std::string, bool> Attribute(const std::string &html, size_t tag,
                                              const std::string &name) {
  const size_t tagEnd = html.find('>', tag);
  const std::string text = html.substr(tag, tagEnd - tag);
  const size_t at = text.find(" " + name);
  if (at == std::string::npos)
    return {{}, false};
  const size_t after = at + 1 + name.size();
  if (text.compare(after, 2, "=\"") != 0)
    return {{}, true};
  const size_t value = after + 2;
  return {HtmlText(text.substr(value, text.find('"', value) - value)), true};
}

// The fields the page's form posts, in the order of the markup, as a browser sends them when no
// entry has been changed: every input but an unchecked check box, and the selected entry of each
// selector (its first when none is). The buttons are left out; the event names the one pressed.
inline std::vector<std::pair<std::string, std::string>> FormFields(const std::string &html) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 7, "<input ") == 0) {
      const std::string type = Attribute(html, at, "type").first;
      const auto [name, named] = Attribute(html, at, "name");
      if (named && (type != "checkbox" || Attribute(html, at, "checked").second))
        fields.emplace_back(name, Attribute(html, at, "value").first);
    } else if (html.compare(at, 8, "<select ") == 0) {
      const std::string name = Attribute(html, at, "name").first;
      const size_t end = html.find("</select>", at);
      std::string value;
      for (size_t option = html.find("<option ", at); option < end;
           option = html.find("<option ", option + 1)) {
        const bool selected = Attribute(html, option, "selected").second;
        if (selected || option == html.find("<option ", at))
          value = Attribute(html, option, "value").first;
        if (selected)
          break;
      }
      fields.emplace_back(name, value);
      at = end;
    }
  }
  return fields;
}

// What the page's form posts when `event` is pressed after the typed values were entered (each
// replaces the field of its name).
inline std::vector<std::pair<std::string, std::string>>
FormPost(const std::string &html, const std::string &event,
         const std::vector<std::pair<std::string, std::string>> &typed = {}) {
  auto fields = FormFields(html);
  for (const auto &[name, value] : typed)
    for (auto &field : fields)
      if (field.first == name)
        field.second = value;
  fields.emplace_back("event", event);
  return fields;
}

} // namespace testsupport
