// Controls of a page: what they render (every text escaped), which posted values they take, and
// the names they accept.
#include "platform/web/controls.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/web/grid.h"

namespace iw {
namespace {

// Whether `part` occurs anywhere in `text`.
bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// One control of each kind, with their texts left to the test.
class TAllControls : public TIWAppForm {
public:
  // Each member control registers itself on this page through `*this`, under the name given.
  TAllControls() : TIWAppForm("fAll") {}
  TIWLabel label{*this, "label"};
  TIWEdit edit{*this, "edit"};
  TIWButton button{*this, "button", ""};
  TIWLink link{*this, "link", ""};
  TIWComboBox combo{*this, "combo"};
  TIWCheckBox check{*this, "check", ""};
  TIWMemo memo{*this, "memo"};
  TIWGrid grid{*this, "grid"};
  TIWImage image{*this, "image", "/static/logo.svg"};
};

TEST(Controls, EscapeEveryTextTheyShow) {
  // Holds both markup and an attribute break-out. The expected output escapes <, >, " and ' as
  // entities, with &apos; for the apostrophe.
  const std::string hostile = R"(<b>x</b>" onmouseover="alert('x'))";
  TAllControls page;
  page.label.Caption = hostile;
  page.edit.Text = hostile;
  page.button.Caption = hostile;
  page.link.Caption = hostile;
  page.combo.Add(hostile, 1);
  page.check.Caption = hostile;
  // The second line tries to close the textarea early.
  page.memo.Lines = {hostile, "</textarea><b>"};
  page.grid.Caption = hostile;
  page.grid.Cell(0, 0).Text = hostile;
  page.image.AltText = hostile;
  // The image URL must be escaped too, not only its alt text.
  page.image.Url = hostile;
  for (const TIWControl *control : page.Controls()) {
    const std::string html = control->Render();
    EXPECT_FALSE(Contains(html, "<b>")) << html;
    EXPECT_FALSE(Contains(html, "\" onmouseover")) << html;
    EXPECT_TRUE(Contains(html, "&lt;b&gt;x&lt;/b&gt;&quot; onmouseover=&quot;alert(&apos;x&apos;)"))
        << html;
  }
}

TEST(Controls, HiddenOnesShowNothingAndTakeNothing) {
  TAllControls page;
  bool clicked = false;
  // Registered so that a hidden button's event has a handler that could run.
  page.OnEvent("button", [&clicked] { clicked = true; });
  for (TIWControl *control : page.Controls())
    control->Visible = false;
  for (const TIWControl *control : page.Controls())
    EXPECT_EQ(control->Render(), "") << control->Name();

  // Hidden controls ignore their posted values and their event.
  page.Submit({{"edit", "typed"}, {"check", "1"}, {"memo", "line"}, {"event", "button"}});
  EXPECT_EQ(page.edit.Text, "");
  EXPECT_FALSE(page.check.Checked);
  EXPECT_TRUE(page.memo.Lines.empty());
  EXPECT_FALSE(clicked) << "the browser could not have shown the button";
}

TEST(Controls, TakeTheValuesThatThePostCarries) {
  TAllControls page;
  page.edit.Text = "kept";
  page.check.Checked = true;
  // An empty post keeps every value.
  page.Submit({});
  EXPECT_EQ(page.edit.Text, "kept") << "a field that was not posted changes nothing";
  EXPECT_TRUE(page.check.Checked);

  // The memo splits on CRLF and keeps the empty middle line.
  page.Submit({{"edit", "Nový text"}, {"check", "0"}, {"memo", "první\r\n\r\ntřetí"}});
  EXPECT_EQ(page.edit.Text, "Nový text");
  EXPECT_FALSE(page.check.Checked) << "only the hidden 0 of an unchecked box";
  EXPECT_EQ(page.memo.Lines, (std::vector<std::string>{"první", "", "třetí"}));

  // For a repeated key, the later value wins.
  page.Submit({{"check", "0"}, {"check", "1"}});
  EXPECT_TRUE(page.check.Checked) << "the box's 1 after its hidden 0";

  page.memo.Editable = false;
  // A memo that is not editable ignores its posted lines.
  page.Submit({{"memo", "changed"}});
  EXPECT_EQ(page.memo.Lines, (std::vector<std::string>{"první", "", "třetí"}));
}

TEST(Controls, ComboBoxTakesOnlyThePositionOfAnEntry) {
  TAllControls page;
  page.combo.Add("leden", 1);
  page.combo.Add("únor", 2);
  const struct {
    const char *posted;
    int before;
    int after;
  } cases[] = {
      {"1", -1, 1}, {"0", 1, 0}, {"-1", 1, -1}, {"2", 1, 1},
      {"-2", 1, 1}, {"x", 1, 1}, {"1x", 0, 0},  {"", 0, 0},
  };
  for (const auto &c : cases) {
    page.combo.ItemIndex = c.before;
    page.Submit({{"combo", c.posted}});
    EXPECT_EQ(page.combo.ItemIndex, c.after) << '"' << c.posted << '"';
  }
}

TEST(Controls, ComboBoxOffersNoSelectionOnlyWhenNothingIsSelected) {
  TAllControls page;
  page.combo.Add("2023", 2023);
  page.combo.Add("2024", 2024);
  // Selected raises while ItemIndex is -1.
  EXPECT_THROW(page.combo.Selected(), rtl::EStringListError);
  EXPECT_TRUE(Contains(page.combo.Render(), "<option value=\"-1\" selected>-- No Selection --"));

  // IndexOfNumber maps the entry's number 2024 to its position 1. The rendered option value is
  // that position, not the number.
  page.combo.ItemIndex = page.combo.IndexOfNumber(2024);
  EXPECT_EQ(page.combo.Selected().Text, "2024");
  const std::string html = page.combo.Render();
  EXPECT_FALSE(Contains(html, "No Selection"));
  EXPECT_TRUE(Contains(html, "<option value=\"1\" selected>2024</option>"));
  EXPECT_EQ(page.combo.IndexOfNumber(1999), -1);
}

TEST(Controls, PostTheirOwnEventOnlyWhenThePageHandlesIt) {
  TAllControls page;
  EXPECT_FALSE(Contains(page.combo.Render(), "onchange"));
  EXPECT_FALSE(Contains(page.check.Render(), "onchange"));
  EXPECT_FALSE(Contains(page.edit.Render(), "onkeydown"));
  // Only after a handler is registered does each control emit its posting script.
  page.OnEvent("combo", [] {});
  page.OnEvent("check", [] {});
  page.OnEvent("edit", [] {});
  EXPECT_TRUE(Contains(page.combo.Render(), R"x(onchange="iwPost(this.form, 'combo')")x"));
  EXPECT_TRUE(Contains(page.check.Render(), R"x(onchange="iwPost(this.form, 'check')")x"));
  EXPECT_TRUE(Contains(page.edit.Render(), R"x(onkeydown="iwEnter(event, this.form, 'edit')")x"));
}

TEST(Controls, ThePageRunsTheHandlerOfThePostedEvent) {
  TAllControls page;
  std::string ran;
  page.OnEvent("button", [&ran] { ran += "button;"; });
  page.OnEvent("link", [&ran] { ran += "link;"; });
  page.OnDefaultAction([&ran] { ran += "default;"; });
  // A second handler for "link" replaces the first.
  page.OnEvent("link", [&ran] { ran += "link again;"; });
  for (const char *event : {"button", "link", "", "unknown"})
    page.Submit({{"event", event}});
  // Of the empty and unknown events, only one reaches the default action.
  EXPECT_EQ(ran, "button;link again;default;");
}

TEST(Controls, NamesMustBeFreeIdentifiers) {
  TAllControls page;
  // Rejected: empty names, a leading digit, non-identifier characters, the reserved "page",
  // "token" and "event", and "label", which the page already holds.
  for (const char *name : {"", "1st", "a-b", "a b", "x\"", "page", "token", "event", "label"})
    EXPECT_THROW(TIWLabel(page, name), rtl::Exception) << name;
  const TIWLabel temporary(page, "temporary");
  EXPECT_EQ(page.FindControl("temporary"), &temporary);
}

TEST(Controls, AControlLeavesItsPageWhenItEnds) {
  TAllControls page;
  {
    const TIWLabel temporary(page, "temporary");
    // The page points at a control that is about to be destroyed.
    page.ActiveControl = &temporary;
  }
  // Its destructor removes it from the page and clears ActiveControl, so RenderBody does not reach
  // a destroyed control.
  EXPECT_EQ(page.FindControl("temporary"), nullptr);
  EXPECT_EQ(page.ActiveControl, nullptr);
  EXPECT_NO_THROW(page.RenderBody());
}

TEST(Controls, ColoursAreCheckedBeforeTheyReachAStyle) {
  TAllControls page;
  // A colour is accepted as a name or as # with 3, 6 or 8 hex digits.
  for (const char *colour : {"coral", "#4B0082", "#fff", "#11223344"}) {
    page.label.Font.Color = colour;
    EXPECT_TRUE(Contains(page.label.Render(), std::string("color:") + colour + ";")) << colour;
  }
  for (const char *colour : {"red;background:url(x)", "#12345", "#ggg", "rgb(1,2,3)", "#"}) {
    // The check happens on Render, not on assignment.
    page.label.Font.Color = colour;
    EXPECT_THROW(page.label.Render(), rtl::Exception) << colour;
  }
}

TEST(Controls, FontNamesAreCheckedBeforeTheyReachAStyle) {
  TAllControls page;
  // Letters, digits, spaces and hyphens pass. The name is quoted with an escaped apostrophe inside
  // the style attribute.
  for (const char *name : {"Verdana", "Segoe UI", "DejaVu Sans-Mono 2"}) {
    page.label.Font.Name = name;
    EXPECT_TRUE(Contains(page.label.Render(),
                         std::string("font-family:&apos;") + name + "&apos;,sans-serif;"))
        << page.label.Render();
  }
  for (const char *name : {"Verdana'", "Arial;color:red", "x\"", "a,b", "Font(1)"}) {
    page.label.Font.Name = name;
    EXPECT_THROW(page.label.Render(), rtl::Exception) << name;
  }
}

TEST(Controls, AFontBecomesItsStyle) {
  // An empty colour, zero size, no bold and no name add nothing.
  EXPECT_EQ(TIWFont().Style(), "");
  EXPECT_EQ((TIWFont{"grey", 18, false}.Style()), "color:grey;font-size:18pt;");
  EXPECT_EQ((TIWFont{"", 0, true}.Style()), "font-weight:bold;");
  // Style itself leaves the quotes unescaped; escaping happens only when a control renders the
  // style.
  EXPECT_EQ((TIWFont{"navy", 0, false, "Verdana"}.Style()),
            "color:navy;font-family:'Verdana',sans-serif;");
}

TEST(Controls, ThePageTemplateTakesEachControlByName) {
  class TLoginPage : public TIWAppForm {
  public:
    TLoginPage() : TIWAppForm("fLogin") {}
    std::string RenderBody() const override {
      // Each {{{name}}} is replaced by that control's rendered HTML.
      return RenderControls(R"(<div class="box">{{{iwLog}}}|{{{iwPassword}}}</div>)");
    }
    TIWLabel iwLog{*this, "iwLog", "Docházkový systém <dorvan>"};
    TIWEdit iwPassword{*this, "iwPassword", "*****"};
  } page;
  page.iwPassword.Password = true;
  // The active control gets the autofocus attribute.
  page.ActiveControl = &page.iwPassword;
  EXPECT_EQ(page.RenderBody(),
            R"(<div class="box"><span id="iwLog" class="iw-label" style="">)"
            R"(Docházkový systém &lt;dorvan&gt;</span>|<input type="password" id="iwPassword" )"
            R"(name="iwPassword" value="*****" class="iw-edit" autofocus></div>)");
}

TEST(Controls, APasswordEditNeverShowsATypedText) {
  class TPage : public TIWAppForm {
  public:
    TPage() : TIWAppForm("fPage") {}
    TIWEdit edPassword{*this, "edPassword", "*****"};
    TIWEdit edName{*this, "edName"};
  } page;
  page.edPassword.Password = true;
  const struct {
    const char *typed;
    const char *shown;
  } cases[] = {{"tajne", ""}, {"", ""}, {"*****", "*****"}};
  for (const auto &c : cases) {
    page.Submit({{"edPassword", c.typed}, {"edName", c.typed}});
    EXPECT_EQ(page.edPassword.Text, c.typed) << "the page reads what was typed";
    EXPECT_EQ(page.edPassword.Render(),
              std::string(R"(<input type="password" id="edPassword" name="edPassword" value=")") +
                  c.shown + R"(" class="iw-edit">)")
        << c.typed;
    EXPECT_TRUE(Contains(page.edName.Render(), std::string("value=\"") + c.typed + "\""))
        << "an ordinary edit shows its text";
  }
}

TEST(Grid, DrawsItsHeaderRowAndTheStylesOfItsCells) {
  TAllControls page;
  TIWGrid &grid = page.grid;
  // The first row becomes a th row inside thead. A cell's style lists colour, size and bold, then
  // background-color, and is empty when nothing is set.
  grid.SetColumnCount(2);
  grid.SetRowCount(2);
  grid.UseHeaderRow = true;
  grid.Cell(0, 0).Text = "Příchod";
  grid.Cell(0, 0).Font = {"#4B0082", 0, true};
  grid.Cell(1, 0).Text = "7:00";
  grid.Cell(1, 1).BGColor = "#D3D3D3";
  grid.Cell(1, 1).Font = {"#008000", 10, false};
  EXPECT_EQ(grid.Render(),
            R"(<table id="grid" class="iw-grid"><thead><tr>)"
            R"(<th style="color:#4B0082;font-weight:bold;">Příchod</th><th style=""></th>)"
            R"(</tr></thead><tbody><tr><td style="">7:00</td>)"
            R"(<td style="color:#008000;font-size:10pt;background-color:#D3D3D3;"></td>)"
            R"(</tr></tbody></table>)");

  // The table's own font, under the cells' fonts.
  grid.Font = {"#000000", 10, false};
  // With a grid font, the table itself gets a style attribute ahead of the cells' own styles.
  const std::string table =
      R"(<table id="grid" class="iw-grid" style="color:#000000;font-size:10pt;"><thead><tr>)"
      R"(<th style="color:#4B0082;font-weight:bold;">Příchod</th>)";
  EXPECT_EQ(grid.Render().substr(0, table.size()), table);
}

TEST(Grid, KeepsItsCellsWhenResizedAndRefusesCellsOutside) {
  TAllControls page;
  TIWGrid &grid = page.grid;
  grid.SetColumnCount(3);
  grid.SetRowCount(3);
  grid.Cell(1, 1).Text = "kept";
  grid.Cell(2, 2).Text = "cut off";
  // Shrinking to 2×2 drops the "cut off" cell. Growing back to four rows adds empty cells and
  // keeps (1,1).
  grid.SetRowCount(2);
  grid.SetColumnCount(2);
  grid.SetRowCount(4);
  EXPECT_EQ(grid.Cell(1, 1).Text, "kept");
  EXPECT_EQ(grid.Cell(3, 1).Text, "");
  // Cell checks the row against 0 to RowCount−1 and the column against 0 to ColumnCount−1, raising
  // ERangeError when either is outside.
  for (const auto &[row, column] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 2}})
    EXPECT_THROW(grid.Cell(row, column), rtl::ERangeError) << row << "," << column;
  // Clear empties the cells' texts but keeps the grid's size.
  grid.Clear();
  EXPECT_EQ(grid.Cell(1, 1).Text, "");
  EXPECT_EQ(grid.RowCount(), 4);
}

} // namespace
} // namespace iw
