// Mustache templates for the pages and their controls. The values are kept in a small type of our
// own so that the template engine stays inside this layer's .cpp files; {{name}} is HTML-escaped on
// output and {{{name}}} is markup that the caller has already made safe.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace iw {

class TTemplateValues {
public:
  TTemplateValues &Set(const std::string &name, std::string text);
  // Without this overload a string literal would turn into a flag.
  TTemplateValues &Set(const std::string &name, const char *text);
  // A flag opens {{#name}} sections, or {{^name}} ones when false.
  TTemplateValues &Set(const std::string &name, bool flag);
  // Rows for a {{#name}} section that repeats once per row.
  TTemplateValues &Set(const std::string &name, std::vector<TTemplateValues> rows);

  using TValue = std::variant<std::string, bool, std::vector<TTemplateValues>>;
  const std::map<std::string, TValue> &Values() const { return values_; }

private:
  std::map<std::string, TValue> values_;
};

// Raises rtl::Exception "Invalid template: ..." when the text is not a well-formed template.
std::string RenderTemplate(std::string_view text, const TTemplateValues &values);

// The text with &, <, >, " and ' written as entities, as {{name}} writes a value.
std::string EscapeHtml(std::string_view text);

} // namespace iw
