// Pages of the web application. A page is a TIWAppForm subclass that owns its controls as members,
// renders its body (by default from a template naming the controls) and answers the events that
// its controls post: a named handler per event, or its own Handle. The session shows one page at a
// time and switches between them with Move.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace iw {

// Raised by a page's handler that refuses what the user asked for in the page's present state (an
// export before the evaluation it needs): the server shows the message with a 4xx status, as the
// server has not failed.
class ERefused : public rtl::Exception {
public:
  using Exception::Exception;
};

// Raised by a page's handler when something it needs, such as the database, cannot be reached for
// now: the server shows the message with 503, which tells browsers and whoever watches the server
// to try again later.
class EUnavailable : public rtl::Exception {
public:
  using Exception::Exception;
};

class TIWControl;

// The fields that every page form posts besides the values of its controls. They cannot be used
// as control names.
inline constexpr std::string_view PageField = "page";
inline constexpr std::string_view TokenField = "token";
inline constexpr std::string_view EventField = "event";

// The fields of one posted form, in the order the browser sent them.
class TFormValues {
public:
  TFormValues() = default;
  TFormValues(std::initializer_list<std::pair<std::string, std::string>> fields);

  void Add(std::string name, std::string value);
  bool Has(std::string_view name) const;
  // The last value posted under `name`, or "" when there is none. A check box posts a hidden "0"
  // before its "1", so the last value is the one that counts.
  std::string Get(std::string_view name) const;
  // The fields as name=value pairs joined by "&", with "%", "&", "+" and "=" written as %XX and
  // every other byte as it is, so that the decoding of a form body reads them back.
  std::string Encoded() const;

private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

class TIWAppForm : public rtl::TObject {
public:
  // `name` identifies the page in its posts; a post for another name than the session's current
  // page is refused.
  explicit TIWAppForm(std::string name);
  ~TIWAppForm() override;
  TIWAppForm(const TIWAppForm &) = delete;
  TIWAppForm &operator=(const TIWAppForm &) = delete;

  const std::string &Name() const { return name_; }

  // The browser window's title; the page's name when empty.
  std::string Title;
  // The control that has the focus when the page opens, or none.
  const TIWControl *ActiveControl = nullptr;

  // The markup of the content area. By default every visible control, one under another; a page
  // with a layout of its own overrides this, usually as RenderControls(itsTemplate).
  virtual std::string RenderBody() const;
  // The markup of the left menu area; a page without a menu leaves it empty.
  virtual std::string RenderMenu() const;

  // Runs one post: writes the posted values into the visible controls, then hands the event to
  // Handle. An event named after a control that is not visible is ignored, since the browser could
  // not have shown it.
  void Submit(const TFormValues &values);
  // Runs the handler registered for `event`; "" is the default action (Enter in an edit that posts
  // no event of its own). An event without a handler does nothing.
  virtual void Handle(const std::string &event, const TFormValues &values);

  // What of the page the browser keeps between its requests while nobody is logged in to its
  // session. The server keeps no session for such a browser, so it hands these values to the
  // browser with the answer to each post, signed, and gives them to Restore on the same page of the
  // browser's next page request; browsers keep no more than about 4 KB of them. Nothing by default.
  virtual TFormValues Carried() const;
  virtual void Restore(const TFormValues &values);

  // Registers (or replaces) the handler of `event`. An edit, combo box or check box posts its
  // event, named after the control, only when the page has a handler for it.
  void OnEvent(const std::string &event, std::function<void()> handler);
  void OnDefaultAction(std::function<void()> handler);
  bool HasHandler(const std::string &event) const;

  const std::vector<TIWControl *> &Controls() const { return controls_; }
  // The control of that name, or nullptr.
  TIWControl *FindControl(std::string_view name) const;

protected:
  // `text` rendered as a template in which each control's markup stands under its name: write
  // {{{iwLogin}}} for the control iwLogin.
  std::string RenderControls(std::string_view text) const;

private:
  friend class TIWControl;
  // Raises rtl::Exception for a name that is not an identifier, is reserved or is taken.
  void AddControl(TIWControl *control);
  void RemoveControl(TIWControl *control);

  std::string name_;
  std::vector<TIWControl *> controls_;
  std::map<std::string, std::function<void()>, std::less<>> handlers_;
};

} // namespace iw
