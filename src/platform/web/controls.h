// The controls of a page: small classes that a page owns as members. Each one registers with its
// page under a name (the name of its form field and of the event it posts), renders itself as
// HTML with every text escaped, and takes its value back from a post.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/web/form.h"

namespace iw {

// A CSS colour: "#" and 3, 4, 6 or 8 hex digits, or a colour name ("coral"). Raises rtl::Exception
// "Invalid colour ..." for anything else, so that no text can smuggle other CSS into a page.
std::string CssColor(std::string_view colour);
// A font family: letters, digits, blanks and hyphens ("Verdana", "Segoe UI"). Raises
// rtl::Exception "Invalid font name ..." for anything else, for the same reason.
std::string CssFontName(std::string_view name);

struct TIWFont {
  std::string Color; // none when empty
  int Size = 0;      // points; the page's size when 0
  bool Bold = false;
  std::string Name = {}; // the font family; the page's when empty
  // The CSS declarations of the font, as "color:#800000;font-size:10pt;font-weight:bold;". A
  // family is followed by the generic sans-serif, which a browser without that font takes in place
  // of its default serif.
  std::string Style() const;
};

class TIWControl {
public:
  // Registers with `owner`. Raises rtl::Exception for a name that is not an identifier
  // ([A-Za-z_][A-Za-z0-9_]*), is one of the page's own fields, or is taken on the page.
  TIWControl(TIWAppForm &owner, std::string name);
  virtual ~TIWControl();
  TIWControl(const TIWControl &) = delete;
  TIWControl &operator=(const TIWControl &) = delete;

  const std::string &Name() const { return name_; }
  TIWAppForm &Owner() const { return *owner_; }

  bool Visible = true;

  // The control's markup; "" when it is not visible.
  std::string Render() const;
  // Takes the control's value out of a post. Controls without a value ignore it.
  virtual void ReadValue(const TFormValues &values);

protected:
  virtual std::string RenderVisible() const = 0;
  bool HasFocus() const { return owner_->ActiveControl == this; }
  // Whether the control posts its event: the page has a handler for it.
  bool PostsEvent() const { return owner_->HasHandler(name_); }

private:
  TIWAppForm *owner_;
  std::string name_;
};

class TIWLabel : public TIWControl {
public:
  TIWLabel(TIWAppForm &owner, std::string name, std::string caption = "");
  std::string Caption;
  TIWFont Font;

protected:
  std::string RenderVisible() const override;
};

// A one-line edit. Enter in it posts its event when the page has a handler for it.
class TIWEdit : public TIWControl {
public:
  TIWEdit(TIWAppForm &owner, std::string name, std::string text = "");
  std::string Text;
  // A password edit shows its initial text, but never a text that was typed into it: a page that
  // comes back after a post must not carry the password in its markup.
  bool Password = false;
  void ReadValue(const TFormValues &values) override;

protected:
  std::string RenderVisible() const override;

private:
  const std::string initialText_;
};

class TIWButton : public TIWControl {
public:
  TIWButton(TIWAppForm &owner, std::string name, std::string caption);
  std::string Caption;

protected:
  std::string RenderVisible() const override;
};

// A link that posts its event, as a button would.
class TIWLink : public TIWControl {
public:
  TIWLink(TIWAppForm &owner, std::string name, std::string caption);
  std::string Caption;
  TIWFont Font;

protected:
  std::string RenderVisible() const override;
};

struct TIWComboItem {
  std::string Text;
  int Number = 0;
};

// A drop-down list whose entries carry a number besides their text. With nothing selected it shows
// "-- No Selection --". A change posts its event when the page has a handler for it.
class TIWComboBox : public TIWControl {
public:
  TIWComboBox(TIWAppForm &owner, std::string name);
  std::vector<TIWComboItem> Items;
  int ItemIndex = -1; // -1: nothing selected

  void Add(std::string text, int number);
  void Clear();
  // The entry with that number, or -1.
  int IndexOfNumber(int number) const;
  // The selected entry; raises rtl::EStringListError "List index out of bounds (-1)" when none is.
  const TIWComboItem &Selected() const;

  void ReadValue(const TFormValues &values) override;

protected:
  std::string RenderVisible() const override;
};

// A change posts its event when the page has a handler for it.
class TIWCheckBox : public TIWControl {
public:
  TIWCheckBox(TIWAppForm &owner, std::string name, std::string caption, bool checked = false);
  std::string Caption;
  bool Checked;
  void ReadValue(const TFormValues &values) override;

protected:
  std::string RenderVisible() const override;
};

// Lines of text in a box; the user may change them unless the memo is not editable.
class TIWMemo : public TIWControl {
public:
  TIWMemo(TIWAppForm &owner, std::string name);
  std::vector<std::string> Lines;
  bool Editable = true;
  TIWFont Font;
  void ReadValue(const TFormValues &values) override;

protected:
  std::string RenderVisible() const override;
};

// An image served by the application, such as "/static/logo.svg".
class TIWImage : public TIWControl {
public:
  TIWImage(TIWAppForm &owner, std::string name, std::string url);
  std::string Url;
  std::string AltText;

protected:
  std::string RenderVisible() const override;
};

} // namespace iw
