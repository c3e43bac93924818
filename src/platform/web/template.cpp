// Renders our template values through kainjow mustache.
#include "platform/web/template.h"

#include <kainjow/mustache.hpp>

#include "platform/rtl/exceptions.h"

namespace iw {

namespace mustache = kainjow::mustache;

TTemplateValues &TTemplateValues::Set(const std::string &name, std::string text) {
  values_[name] = std::move(text);
  return *this;
}

TTemplateValues &TTemplateValues::Set(const std::string &name, const char *text) {
  return Set(name, std::string(text));
}

TTemplateValues &TTemplateValues::Set(const std::string &name, bool flag) {
  values_[name] = flag;
  return *this;
}

TTemplateValues &TTemplateValues::Set(const std::string &name, std::vector<TTemplateValues> rows) {
  values_[name] = std::move(rows);
  return *this;
}

namespace {

mustache::data ToData(const TTemplateValues &values) {
  mustache::data object;
  for (const auto &[name, value] : values.Values()) {
    if (const auto *text = std::get_if<std::string>(&value)) {
      object.set(name, *text);
    } else if (const auto *flag = std::get_if<bool>(&value)) {
      object.set(name, mustache::data(*flag));
    } else {
      mustache::list rows;
      for (const auto &row : std::get<std::vector<TTemplateValues>>(value))
        rows.push_back(ToData(row));
      object.set(name, rows);
    }
  }
  return object;
}

} // namespace

std::string RenderTemplate(std::string_view text, const TTemplateValues &values) {
  // Parsed on every call: the engine's render is not const, so a shared parsed template could not
  // serve two request threads at once, and our templates are small.
  mustache::mustache parsed{std::string(text)};
  if (!parsed.is_valid())
    throw rtl::Exception("Invalid template: " + parsed.error_message());
  return parsed.render(ToData(values));
}

std::string EscapeHtml(std::string_view text) {
  return mustache::html_escape<std::string>(std::string(text));
}

} // namespace iw
