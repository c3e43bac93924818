// Rendering and post handling of the simple controls. Every text goes through {{...}}, which
// escapes it; the inline scripts name only the control, whose name is an identifier.
#include "platform/web/controls.h"

#include <algorithm>
#include <charconv>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/web/template.h"

namespace iw {

// Accepts either form by checking characters only: "#" then a hex run of length 3, 4, 6 or 8, or a
// run made only of letters. So "#fff" and "coral" pass, while "#ffff0" (five digits), "#" and ""
// all raise. Any letter run passes, known colour name or not.
std::string CssColor(std::string_view colour) {
  const auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Clamping the offset keeps substr from raising std::out_of_range on an empty input, so ""
  // reaches the rtl::Exception below like any other bad colour.
  const auto digits = colour.substr(std::min<size_t>(1, colour.size()));
  const bool hex =
      colour.starts_with('#') &&
      (digits.size() == 3 || digits.size() == 4 || digits.size() == 6 || digits.size() == 8) &&
      std::all_of(digits.begin(), digits.end(), isHex);
  const bool named = !colour.empty() && std::all_of(colour.begin(), colour.end(), isLetter);
  if (!hex && !named)
    throw rtl::Exception("Invalid colour \"" + std::string(colour) + "\"");
  return std::string(colour);
}

// A quote is not among the allowed characters, so the name cannot close the single quotes that
// Style puts around it.
std::string CssFontName(std::string_view name) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-';
  };
  if (name.empty() || !std::all_of(name.begin(), name.end(), allowed))
    throw rtl::Exception("Invalid font name \"" + std::string(name) + "\"");
  return std::string(name);
}

// Each declaration is added only when its field is set, and a Size of 0 or below is left out. For
// example, only Name "Segoe UI" gives "font-family:'Segoe UI',sans-serif;". A bad Color or Name
// raises here, so the control rendering this font raises as well.
std::string TIWFont::Style() const {
  std::string style;
  if (!Color.empty())
    style += "color:" + CssColor(Color) + ";";
  if (Size > 0)
    style += "font-size:" + std::to_string(Size) + "pt;";
  if (Bold)
    style += "font-weight:bold;";
  if (!Name.empty())
    style += "font-family:'" + CssFontName(Name) + "',sans-serif;";
  return style;
}

// The page keeps this raw pointer until the destructor's RemoveControl drops it. Since the
// destructor calls through owner_, a control must be destroyed while its page still exists.
TIWControl::TIWControl(TIWAppForm &owner, std::string name)
    : owner_(&owner), name_(std::move(name)) {
  owner_->AddControl(this);
}

TIWControl::~TIWControl() { owner_->RemoveControl(this); }

// A hidden control renders no field, so a post carries nothing for it, and ReadValue overrides
// that check Has leave its value as it was.
std::string TIWControl::Render() const { return Visible ? RenderVisible() : std::string(); }

void TIWControl::ReadValue(const TFormValues &) {}

TIWLabel::TIWLabel(TIWAppForm &owner, std::string name, std::string caption)
    : TIWControl(owner, std::move(name)), Caption(std::move(caption)) {}

std::string TIWLabel::RenderVisible() const {
  return RenderTemplate(
      R"(<span id="{{name}}" class="iw-label" style="{{style}}">{{caption}}</span>)",
      TTemplateValues().Set("name", Name()).Set("style", Font.Style()).Set("caption", Caption));
}

TIWEdit::TIWEdit(TIWAppForm &owner, std::string name, std::string text)
    : TIWControl(owner, std::move(name)), Text(text), initialText_(std::move(text)) {}

// A post without this field leaves Text unchanged.
void TIWEdit::ReadValue(const TFormValues &values) {
  if (values.Has(Name()))
    Text = values.Get(Name());
}

// The password rule compares with the initial text. If initial is "" and the user typed "abc",
// value is empty. If the text still equals the initial one, it is shown, just as on the first
// render.
std::string TIWEdit::RenderVisible() const {
  return RenderTemplate(
      R"(<input type="{{type}}" id="{{name}}" name="{{name}}" value="{{text}}" class="iw-edit")"
      R"({{#focus}} autofocus{{/focus}})"
      R"x({{#posts}} onkeydown="iwEnter(event, this.form, '{{name}}')"{{/posts}}>)x",
      TTemplateValues()
          .Set("type", Password ? "password" : "text")
          .Set("name", Name())
          .Set("text", Password && Text != initialText_ ? std::string() : Text)
          .Set("focus", HasFocus())
          .Set("posts", PostsEvent()));
}

namespace {

// Buttons and links post their event through the form's own submit, without any script.
std::string RenderSubmit(const std::string &name, const std::string &cssClass,
                         const std::string &style, const std::string &caption, bool focus) {
  // Every button and link posts under the one field "event", with its own name as the value. So a
  // post names exactly the control that was pressed.
  return RenderTemplate(
      R"(<button type="submit" id="{{name}}" name="event" value="{{name}}" class="{{class}}")"
      R"( style="{{style}}"{{#focus}} autofocus{{/focus}}>{{caption}}</button>)",
      TTemplateValues()
          .Set("name", name)
          .Set("class", cssClass)
          .Set("style", style)
          .Set("caption", caption)
          .Set("focus", focus));
}

} // namespace

TIWButton::TIWButton(TIWAppForm &owner, std::string name, std::string caption)
    : TIWControl(owner, std::move(name)), Caption(std::move(caption)) {}

std::string TIWButton::RenderVisible() const {
  // Buttons carry no font, so their style attribute is always empty.
  return RenderSubmit(Name(), "iw-button", "", Caption, HasFocus());
}

TIWLink::TIWLink(TIWAppForm &owner, std::string name, std::string caption)
    : TIWControl(owner, std::move(name)), Caption(std::move(caption)) {}

std::string TIWLink::RenderVisible() const {
  return RenderSubmit(Name(), "iw-link", Font.Style(), Caption, HasFocus());
}

TIWComboBox::TIWComboBox(TIWAppForm &owner, std::string name)
    : TIWControl(owner, std::move(name)) {}

// Numbers need not be unique; nothing here checks for duplicates.
void TIWComboBox::Add(std::string text, int number) { Items.push_back({std::move(text), number}); }

// Resetting ItemIndex keeps a stale position from pointing past the now empty list.
void TIWComboBox::Clear() {
  Items.clear();
  ItemIndex = -1;
}

// Returns the first match: for numbers {7, 3, 7}, looking up 7 gives 0.
int TIWComboBox::IndexOfNumber(int number) const {
  const auto found = std::find_if(Items.begin(), Items.end(),
                                  [number](const auto &item) { return item.Number == number; });
  return found == Items.end() ? -1 : static_cast<int>(found - Items.begin());
}

// Both ends are checked: with 3 items, an ItemIndex of 5 raises "List index out of bounds (5)".
const TIWComboItem &TIWComboBox::Selected() const {
  if (ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size()))
    throw rtl::EStringListError(rtl::Format("List index out of bounds (%d)", {ItemIndex}));
  return Items[ItemIndex];
}

void TIWComboBox::ReadValue(const TFormValues &values) {
  if (!values.Has(Name()))
    return;
  // The browser posts the entry's position; anything else is not from our page and is ignored.
  const std::string text = values.Get(Name());
  int index = 0;
  // from_chars takes no leading blank or "+", and the end check rejects trailing text such as
  // "1x". -1 is allowed because it is the value of the "-- No Selection --" option. With 2 items,
  // "1" selects the second one, while "2" leaves ItemIndex as it was.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error == std::errc() && end == text.data() + text.size() && index >= -1 &&
      index < static_cast<int>(Items.size()))
    ItemIndex = index;
}

// Options carry the position, not the item's Number, because ReadValue parses a position back.
std::string TIWComboBox::RenderVisible() const {
  std::vector<TTemplateValues> items;
  for (size_t i = 0; i < Items.size(); ++i)
    items.push_back(TTemplateValues()
                        .Set("index", std::to_string(i))
                        .Set("text", Items[i].Text)
                        .Set("selected", static_cast<int>(i) == ItemIndex));
  // An out-of-range ItemIndex also shows the empty choice, so exactly one option is marked
  // selected either way.
  const bool noSelection = ItemIndex < 0 || ItemIndex >= static_cast<int>(Items.size());
  return RenderTemplate(
      R"(<select id="{{name}}" name="{{name}}" class="iw-combo"{{#focus}} autofocus{{/focus}})"
      R"x({{#posts}} onchange="iwPost(this.form, '{{name}}')"{{/posts}}>)x"
      R"({{#noSelection}}<option value="-1" selected>-- No Selection --</option>{{/noSelection}})"
      R"({{#items}}<option value="{{index}}"{{#selected}} selected{{/selected}}>{{text}}</option>)"
      R"({{/items}}</select>)",
      TTemplateValues()
          .Set("name", Name())
          .Set("focus", HasFocus())
          .Set("posts", PostsEvent())
          .Set("noSelection", noSelection)
          .Set("items", std::move(items)));
}

TIWCheckBox::TIWCheckBox(TIWAppForm &owner, std::string name, std::string caption, bool checked)
    : TIWControl(owner, std::move(name)), Caption(std::move(caption)), Checked(checked) {}

// Any value but "1" counts as unchecked.
void TIWCheckBox::ReadValue(const TFormValues &values) {
  if (values.Has(Name()))
    Checked = values.Get(Name()) == "1";
}

std::string TIWCheckBox::RenderVisible() const {
  // An unchecked box posts nothing, so a hidden "0" goes first and a checked box overrides it.
  return RenderTemplate(
      R"(<label class="iw-check"><input type="hidden" name="{{name}}" value="0">)"
      R"(<input type="checkbox" id="{{name}}" name="{{name}}" value="1")"
      R"({{#checked}} checked{{/checked}}{{#focus}} autofocus{{/focus}})"
      R"x({{#posts}} onchange="iwPost(this.form, '{{name}}')"{{/posts}}> {{caption}}</label>)x",
      TTemplateValues()
          .Set("name", Name())
          .Set("checked", Checked)
          .Set("focus", HasFocus())
          .Set("posts", PostsEvent())
          .Set("caption", Caption));
}

TIWMemo::TIWMemo(TIWAppForm &owner, std::string name) : TIWControl(owner, std::move(name)) {}

// A memo that is not editable ignores posts entirely, so its Lines stay as the code set them.
void TIWMemo::ReadValue(const TFormValues &values) {
  if (!Editable || !values.Has(Name()))
    return;
  Lines.clear();
  const std::string text = values.Get(Name());
  // Splits on "\n" and drops one trailing "\r" per line. For "a\r\nb\n": the first break at 2
  // gives "a", the next at 4 gives "b", and then start reaches 5 and the loop ends. A final line
  // break therefore adds no empty line, "" yields no lines, and "\n" yields one empty line.
  for (size_t start = 0; start < text.size();) {
    // find returns npos for a last line with no break; clamping to size takes the rest of the
    // text.
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r'))
      line.pop_back();
    Lines.push_back(std::move(line));
    start = end + 1;
  }
}

// Lines are joined with "\n" and no trailing break, matching what ReadValue splits back into the
// same lines.
std::string TIWMemo::RenderVisible() const {
  std::string text;
  for (size_t i = 0; i < Lines.size(); ++i)
    text += (i > 0 ? "\n" : "") + Lines[i];
  // The line break after the tag keeps a first empty line, which the browser would drop.
  return RenderTemplate(
      R"(<textarea id="{{name}}" name="{{name}}" class="iw-memo" style="{{style}}")"
      R"({{^editable}} readonly{{/editable}}{{#focus}} autofocus{{/focus}}>)"
      "\n{{text}}</textarea>",
      TTemplateValues()
          .Set("name", Name())
          .Set("style", Font.Style())
          .Set("editable", Editable)
          .Set("focus", HasFocus())
          .Set("text", text));
}

TIWImage::TIWImage(TIWAppForm &owner, std::string name, std::string url)
    : TIWControl(owner, std::move(name)), Url(std::move(url)) {}

// An empty AltText still renders as alt="".
std::string TIWImage::RenderVisible() const {
  return RenderTemplate(R"(<img id="{{name}}" class="iw-image" src="{{url}}" alt="{{alt}}">)",
                        TTemplateValues().Set("name", Name()).Set("url", Url).Set("alt", AltText));
}

} // namespace iw
