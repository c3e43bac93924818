// The page base: its controls, its event handlers and the default rendering of its body.
#include "platform/web/form.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/web/controls.h"
#include "platform/web/template.h"

namespace iw {

TFormValues::TFormValues(std::initializer_list<std::pair<std::string, std::string>> fields)
    : fields_(fields) {}

void TFormValues::Add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

bool TFormValues::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [name](const auto &field) { return field.first == name; });
}

// The reverse search returns the last field of that name. A field posted with an empty value and
// an absent one both give "", so only Has tells them apart.
std::string TFormValues::Get(std::string_view name) const {
  const auto last = std::find_if(fields_.rbegin(), fields_.rend(),
                                 [name](const auto &field) { return field.first == name; });
  return last == fields_.rend() ? std::string() : last->second;
}

std::string TFormValues::Encoded() const {
  const auto escaped = [](const std::string &text) {
    std::string encoded;
    for (const char c : text) {
      // For example, the field {"q", "50%+"} is written as "q=50%25%2B".
      if (const char *escape = c == '%'   ? "%25"
                               : c == '&' ? "%26"
                               : c == '+' ? "%2B"
                               : c == '=' ? "%3D"
                                          : nullptr)
        encoded += escape;
      else
        encoded += c;
    }
    return encoded;
  };
  std::string body;
  // The first pair has no leading "&"; no fields give an empty body.
  for (const auto &[name, value] : fields_)
    body += (body.empty() ? "" : "&") + escaped(name) + "=" + escaped(value);
  return body;
}

TIWAppForm::TIWAppForm(std::string name) : name_(std::move(name)) {}

TIWAppForm::~TIWAppForm() = default;

// Controls appear in the order they were added, each visible one in its own iw-row div. A control
// that is not Visible produces no markup here.
std::string TIWAppForm::RenderBody() const {
  std::string body;
  for (const auto *control : controls_)
    if (control->Visible)
      body += "<div class=\"iw-row\">" + control->Render() + "</div>\n";
  return body;
}

std::string TIWAppForm::RenderMenu() const { return {}; }

// Every control's Render result is set under its name, whether or not Visible is set, so a
// template may name any control.
std::string TIWAppForm::RenderControls(std::string_view text) const {
  TTemplateValues values;
  for (const auto *control : controls_)
    values.Set(control->Name(), control->Render());
  return RenderTemplate(text, values);
}

void TIWAppForm::Submit(const TFormValues &values) {
  // Values are written before the event runs, so the handler sees what was posted; controls that
  // are not Visible keep their earlier values.
  for (auto *control : controls_)
    if (control->Visible)
      control->ReadValue(values);
  const std::string event = values.Get(EventField);
  // An event that names no control at all, such as a handler name or "", is still handled; only
  // one naming a control that is not Visible is dropped.
  if (const auto *control = FindControl(event); control && !control->Visible)
    return;
  Handle(event, values);
}

// The posted values are not used by this default; a page that overrides Handle receives them.
void TIWAppForm::Handle(const std::string &event, const TFormValues &) {
  if (const auto handler = handlers_.find(event); handler != handlers_.end())
    handler->second();
}

TFormValues TIWAppForm::Carried() const { return {}; }

void TIWAppForm::Restore(const TFormValues &) {}

void TIWAppForm::OnEvent(const std::string &event, std::function<void()> handler) {
  // Assigning through operator[] replaces any earlier handler of the same event.
  handlers_[event] = std::move(handler);
}

void TIWAppForm::OnDefaultAction(std::function<void()> handler) {
  // The default action is the handler stored under the empty event name, which the page's hidden
  // default button posts with value "".
  OnEvent(std::string(), std::move(handler));
}

bool TIWAppForm::HasHandler(const std::string &event) const {
  return handlers_.find(event) != handlers_.end();
}

TIWControl *TIWAppForm::FindControl(std::string_view name) const {
  // A linear search in insertion order; an unknown name, "" included, gives nullptr.
  const auto found = std::find_if(controls_.begin(), controls_.end(),
                                  [name](const auto *control) { return control->Name() == name; });
  return found == controls_.end() ? nullptr : *found;
}

namespace {

// Accepts names such as iwLogin or row_2: a letter or "_" first, then letters, digits or "_". An
// empty name or "2nd" fails.
bool IsIdentifier(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  return !name.empty() && letter(name.front()) &&
         std::all_of(name.begin(), name.end(),
                     [&letter](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

} // namespace

void TIWAppForm::AddControl(TIWControl *control) {
  const std::string &name = control->Name();
  // Names go into attributes and into the inline script that posts an event, so only identifiers
  // are accepted.
  if (!IsIdentifier(name))
    throw rtl::Exception("Invalid control name \"" + name + "\"");
  // These names would collide with the page, token and event fields that every post carries, and
  // Get would mix up the two.
  if (name == PageField || name == TokenField || name == EventField)
    throw rtl::Exception("The control name \"" + name + "\" is reserved");
  // Controls are found by name in templates, posts and FindControl, so a second control with the
  // same name is refused. On any throw the control list is left unchanged.
  if (FindControl(name))
    throw rtl::Exception("The page " + name_ + " already has a control named " + name);
  controls_.push_back(control);
}

void TIWAppForm::RemoveControl(TIWControl *control) {
  // std::erase drops every occurrence of the pointer, and ActiveControl is cleared so it never
  // points at a removed control.
  std::erase(controls_, control);
  if (ActiveControl == control)
    ActiveControl = nullptr;
}

} // namespace iw
