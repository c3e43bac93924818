// The workbook model: cell values and their text, how format commands merge into cell styles,
// and what the saved .xlsx holds, read by unzipping its bytes.
#include "platform/xls/workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using xls::BorderEdges;
using xls::BorderLine;
using xls::Format;
using xls::Style;

constexpr xls::Color kRed = 0xFF0000;
constexpr xls::Color kYellow = 0xFFFF00;

// Each value is written over the same cell, so every case also checks that a later value replaces
// an earlier one of another type. Numbers show a decimal comma and no trailing zeros (-2.0 gives
// "-2"). Dates show as d.m.yyyy, and a date with a fraction of a day adds the time: .5 gives
// 12:00:00.
TEST(XlsCell, AsStringPerType) {
  struct Case {
    xls::CellValue value;
    std::string text;
  };
  const Case cases[] = {
      {std::monostate{}, ""},
      {std::string("Žluťoučký kůň"), "Žluťoučký kůň"},
      {1.5, "1,5"},
      {-2.0, "-2"},
      {xls::DateTime{42766.0}, "31.1.2017"},
      {xls::DateTime{42766.5}, "31.1.2017 12:00:00"},
      {true, "True"},
      {false, "False"},
  };
  xls::Sheet sheet("List");
  for (const Case &c : cases) {
    sheet.SetValue(3, 4, c.value);
    EXPECT_EQ(sheet.AsString(3, 4), c.text);
    // Besides its text, the stored variant must compare equal to what was written, type included.
    EXPECT_EQ(sheet.GetCell(3, 4).value, c.value);
  }
  // A cell never written reads as empty text rather than throwing.
  EXPECT_EQ(sheet.AsString(0, 0), "");
}

// Rows and columns count from 0, and column 16384 lies one past the last column of an xlsx sheet.
// A box whose first row (2) comes after its last row (1) is refused too.
TEST(XlsCell, AddressOutsideTheSheetIsRefused) {
  xls::Sheet sheet("List");
  EXPECT_THROW(sheet.SetValue(-1, 0, 1.0), xls::EXlsError);
  EXPECT_THROW(sheet.SetValue(0, 16384, 1.0), xls::EXlsError);
  EXPECT_THROW(sheet.ApplyToBox(Format().Bold(), 2, 0, 1, 0), xls::EXlsError);
}

// A value written after formatting keeps the format, and the reverse.
TEST(XlsStyle, ValueAndFormatAreIndependent) {
  xls::Sheet sheet("List");
  // Cell (0,0) is styled first and valued second, and cell (1,0) the other way round; both orders
  // must end with bold and a value.
  sheet.ApplyToCell(Format().Bold(), 0, 0);
  sheet.SetValue(0, 0, 7.0);
  sheet.SetValue(1, 0, 8.0);
  sheet.ApplyToCell(Format().Bold(), 1, 0);
  for (int row : {0, 1}) {
    EXPECT_TRUE(sheet.GetCell(row, 0).style.bold) << row;
    EXPECT_NE(sheet.AsString(row, 0), "") << row;
  }
}

TEST(XlsStyle, LaterFormatsMergeIntoEarlierOnes) {
  struct Case {
    const char *name;
    std::vector<Format> formats;
    Style expected;
  };
  // Builds the expected Style from a default one, so each case lists only the fields it expects to
  // differ from the default.
  const auto style = [](auto change) {
    Style s;
    change(s);
    return s;
  };
  // Each Format carries only the attributes its own calls set; applying it overwrites those and
  // leaves the rest of the cell's style as it was.
  const Case cases[] = {
      {"font colour then fill",
       {Format().FontColor(kRed), Format().Fill(kYellow)},
       style([](Style &s) {
         s.fontColor = kRed;
         s.fillColor = kYellow;
       })},
      {"fill then font",
       {Format().Fill(kYellow), Format().FontName("Arial").FontSize(8).Bold()},
       style([](Style &s) {
         s.fillColor = kYellow;
         s.fontName = "Arial";
         s.fontSize = 8;
         s.bold = true;
       })},
      {"bold can be taken back",
       {Format().Bold().AlignRight(), Format().Bold(false)},
       style([](Style &s) { s.alignRight = true; })},
      {"clear takes back the command's attributes, not the cell's",
       {Format().Fill(kYellow).Borders(BorderEdges::Outline, BorderLine::Thin, 0),
        Format().Bold().Fill(kRed).Clear().FontColor(kRed)},
       style([](Style &s) {
         // Clear() drops the bold and red fill set before it in the same command, so only the
         // later red font colour reaches the cell, while the yellow fill and thin borders of the
         // first command stay.
         s.fillColor = kYellow;
         s.top = s.bottom = s.left = s.right = {BorderLine::Thin, 0};
         s.fontColor = kRed;
       })},
      {"a later border colour replaces the earlier",
       {Format().Borders(BorderEdges::Outline, BorderLine::Thin, kRed),
        Format().Borders(BorderEdges::Outline, BorderLine::Medium, 0)},
       style([](Style &s) {
         // Line and colour of each edge are both replaced, so the red of the first command does
         // not survive a colour of 0.
         s.top = s.bottom = s.left = s.right = {BorderLine::Medium, 0};
       })},
  };
  // A fresh sheet per case keeps the formats of one case out of the next; every case writes to
  // cell (2,2).
  for (const Case &c : cases) {
    xls::Sheet sheet("List");
    for (const Format &f : c.formats) {
      sheet.ApplyToCell(f, 2, 2);
    }
    EXPECT_EQ(sheet.GetCell(2, 2).style, c.expected) << c.name;
  }
}

// Which edges of which cell of the box (1,1)-(3,3) get a border; "TBLR" lists them.
TEST(XlsStyle, OutlineAndInsideEdgesOfABox) {
  struct Case {
    BorderEdges edges;
    int row, col;
    const char *set;
  };
  const Case cases[] = {
      {BorderEdges::Outline, 1, 1, "TL"}, {BorderEdges::Outline, 1, 2, "T"},
      {BorderEdges::Outline, 2, 2, ""},   {BorderEdges::Outline, 2, 3, "R"},
      {BorderEdges::Outline, 3, 3, "BR"}, {BorderEdges::Outline, 0, 1, ""},
      {BorderEdges::Outline, 2, 4, ""},   {BorderEdges::Inside, 1, 1, "BR"},
      {BorderEdges::Inside, 1, 2, "BLR"}, {BorderEdges::Inside, 2, 2, "TBLR"},
      {BorderEdges::Inside, 3, 3, "TL"},  {BorderEdges::Inside, 3, 1, "TR"},
      {BorderEdges::Inside, 0, 1, ""},
  };
  for (const Case &c : cases) {
    xls::Sheet sheet("List");
    // The box runs from (1,1) to (3,3) inclusive; the cases at (0,1) and (2,4) lie outside it and
    // must stay bare.
    sheet.ApplyToBox(Format().Borders(c.edges, BorderLine::Thin, kRed), 1, 1, 3, 3);
    const Style s = sheet.GetCell(c.row, c.col).style;
    std::string set;
    // Collects the letters of the edges that carry any line, and each such edge must hold exactly
    // the thin red border applied, so a stray border of another kind fails here as well.
    for (const auto &[letter, border] :
         {std::pair{'T', s.top}, {'B', s.bottom}, {'L', s.left}, {'R', s.right}}) {
      if (border.line != BorderLine::None) {
        EXPECT_EQ(border, (xls::Border{BorderLine::Thin, kRed}));
        set += letter;
      }
    }
    EXPECT_EQ(set, c.set) << (c.edges == BorderEdges::Outline ? "outline " : "inside ") << c.row
                          << "," << c.col;
  }
}

TEST(XlsStyle, OutlineLeavesInsideEdgesAlone) {
  xls::Sheet sheet("List");
  // Inside borders go first over the 3x3 box (0,0)-(2,2); the medium red outline that follows must
  // replace only the outer edges.
  sheet.ApplyToBox(Format().Borders(BorderEdges::Inside, BorderLine::Thin, 0), 0, 0, 2, 2);
  sheet.ApplyToBox(Format().Borders(BorderEdges::Outline, BorderLine::Medium, kRed), 0, 0, 2, 2);
  const Style corner = sheet.GetCell(0, 0).style;
  EXPECT_EQ(corner.top, (xls::Border{BorderLine::Medium, kRed}));
  // The corner's bottom edge is an inside edge, so the later outline leaves it thin with colour 0.
  EXPECT_EQ(corner.bottom, (xls::Border{BorderLine::Thin, 0}));
  // The centre cell keeps all its inside edges.
  EXPECT_EQ(sheet.GetCell(1, 1).style.top, (xls::Border{BorderLine::Thin, 0}));
}

TEST(XlsStyle, RowSpanIsABoxOfOneRow) {
  xls::Sheet sheet("List");
  // Row 4, columns 1 to 3, outlined as a one-row box: every cell gets top and bottom, and only the
  // end cells get left or right.
  sheet.ApplyToRow(Format().Borders(BorderEdges::Outline, BorderLine::Thin, 0), 4, 1, 3);
  const Style middle = sheet.GetCell(4, 2).style;
  EXPECT_NE(middle.top.line, BorderLine::None);
  EXPECT_NE(middle.bottom.line, BorderLine::None);
  EXPECT_EQ(middle.left.line, BorderLine::None);
  EXPECT_NE(sheet.GetCell(4, 3).style.right.line, BorderLine::None);
}

TEST(XlsMerge, OverlapsAndSingleCellsAreRefused) {
  xls::Sheet sheet("List");
  // Merge takes the top-left and bottom-right corners; this range covers rows 1-2 and columns 1-3.
  sheet.Merge(1, 1, 2, 3);
  // (2,3) is already inside the first range, so a range starting there overlaps it.
  EXPECT_THROW(sheet.Merge(2, 3, 4, 4), xls::EXlsError);
  EXPECT_THROW(sheet.Merge(5, 5, 5, 5), xls::EXlsError);
  // Row 3 only touches the first range from below, which is allowed.
  sheet.Merge(3, 1, 3, 3);
  EXPECT_EQ(sheet.Merges().size(), 2u);
}

TEST(XlsWorkbook, SheetsByName) {
  xls::Workbook book;
  // Sheet names may hold non-ASCII letters; GetSheet finds the sheet by the exact name.
  book.AddSheet("Docházka").SetValue(0, 0, 1.0);
  book.AddSheet("Souhrn");
  EXPECT_EQ(book.GetSheet("Docházka").AsString(0, 0), "1");
  // A second sheet of the same name is refused, as is a lookup of a name no sheet has.
  EXPECT_THROW(book.AddSheet("Souhrn"), xls::EXlsError);
  EXPECT_THROW(book.GetSheet("Jiný"), xls::EXlsError);
}

TEST(XlsWorkbook, SheetsByNumberAndClear) {
  xls::Workbook book;
  // A new book holds no sheets, so even index 0 is out of range.
  EXPECT_THROW(book.Sheets(0), xls::EXlsError);
  book.AddSheet("A").SetValue(0, 0, 1.0);
  book.AddSheet("B");
  // Clear does not leave the book empty: it keeps one sheet named Sheet1 with no cells, so index 1
  // is out of range afterwards.
  book.Clear();
  ASSERT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.Sheets(0).Name(), "Sheet1");
  EXPECT_TRUE(book.Sheets(0).Cells().empty());
  EXPECT_THROW(book.Sheets(1), xls::EXlsError);
  EXPECT_THROW(book.Sheets(-1), xls::EXlsError);
}

// The editor keeps its pending command across applies and sends it to the sheet it was opened on.
TEST(XlsWorkbook, FormatEditorAppliesToItsSheet) {
  xls::Workbook book;
  book.AddSheet("A");
  book.AddSheet("B");
  xls::FormatEditor &editor = book.CmdFormat();
  // Clear empties the pending command before Bold, so this command sets only bold.
  editor.Clear().Bold();
  editor.Apply(0, 0);
  // BeginEdit moves the target to sheet 1 but keeps the pending bold, so the row span gets both
  // bold and the red font colour.
  editor.BeginEdit(1);
  editor.FontColor(kRed);
  editor.ApplyRow(2, 1, 3);
  EXPECT_TRUE(book.Sheets(0).GetCell(0, 0).style.bold);
  // Cell (2,1) of sheet 0 was never targeted, because the row apply went to sheet 1 only.
  EXPECT_FALSE(book.Sheets(0).GetCell(2, 1).style.bold);
  for (int col : {1, 2, 3}) {
    EXPECT_TRUE(book.Sheets(1).GetCell(2, col).style.bold) << col;
    EXPECT_EQ(book.Sheets(1).GetCell(2, col).style.fontColor, kRed) << col;
  }
  // There is no sheet 2; opening it is accepted, and the error comes at the apply.
  editor.BeginEdit(2);
  EXPECT_THROW(editor.Apply(0, 0), xls::EXlsError);
}

// A private folder for the saved files, which also serves as TMPDIR while a test saves, so that
// the test can see what the saving left behind.
class XlsSave : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern string
    // then holds the path.
    std::string pattern = (fs::temp_directory_path() / "xls-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "tmp");
    // The old TMPDIR is kept, or its absence noted, so TearDown can restore the environment for
    // the tests that follow.
    const char *old = std::getenv("TMPDIR");
    oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
    // From here on, each temporary file the saving makes lands in dir_/tmp, where TmpIsEmpty looks
    // for leftovers.
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp_) {
      setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    // Removes the folder with whatever the test and the saving left in it.
    fs::remove_all(dir_);
  }

  bool TmpIsEmpty() const { return fs::is_empty(dir_ / "tmp"); }

  // The member of the zip, or "" with a test failure when unzip cannot read it.
  std::string Unzip(const std::string &xlsx, const std::string &member) {
    const fs::path file = dir_ / "book.xlsx";
    // unzip reads from a file, so the bytes are first written to book.xlsx, replacing the copy of
    // an earlier call.
    std::ofstream(file, std::ios::binary) << xlsx;
    // -p prints the member to standard output. Error messages are dropped, so a missing member
    // shows only as a nonzero exit status.
    const std::string command = "unzip -p '" + file.string() + "' '" + member + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run unzip";
      return "";
    }
    std::string out;
    char buffer[4096];
    // At most 4 MiB is kept, checked before each read, so the result can exceed the limit by less
    // than one buffer.
    constexpr size_t kLimit = 4 << 20;
    size_t n;
    while (out.size() < kLimit && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, n);
    }
    EXPECT_EQ(pclose(pipe), 0) << "unzip " << member;
    return out;
  }

  fs::path dir_;
  std::optional<std::string> oldTmp_;
};

TEST_F(XlsSave, ValuesReachTheSheetAndTheTemporaryFileGoes) {
  xls::Workbook book;
  xls::Sheet &sheet = book.AddSheet("Docházka");
  sheet.SetValue(0, 0, std::string("Žluťoučký kůň"));
  sheet.SetValue(0, 1, 1.5);
  sheet.SetValue(0, 2, xls::DateTime{42766.0});
  sheet.SetValue(0, 3, true);
  sheet.ApplyToCell(Format().Fill(kYellow), 1, 0);

  // Save returns the whole file as bytes, and any temporary file it used must be gone when it
  // returns.
  const std::string xlsx = book.Save();
  EXPECT_TRUE(TmpIsEmpty());
  // An xlsx is a zip archive, whose local file headers begin with PK.
  ASSERT_EQ(xlsx.substr(0, 2), "PK");

  const std::string xml = Unzip(xlsx, "xl/worksheets/sheet1.xml");
  // Text goes to the shared string table: t="s" marks it, and the value 0 is its index there as
  // the book's first string.
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<c r="A1" t="s"><v>0</v></c>)"))) << xml;
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<c r="B1"><v>1.5</v></c>)"))) << xml;
  // A date is stored as its serial number and is told apart from a plain number only by a cell
  // style, whose d.m.yyyy number format is checked in styles.xml below.
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<c r="C1" s="\d+"><v>42766</v></c>)"))) << xml;
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<c r="D1" t="b"><v>1</v></c>)"))) << xml;
  // A cell with a style but no value is written as an empty element that carries only the style
  // index.
  EXPECT_TRUE(std::regex_search(xml, std::regex(R"(<c r="A2" s="\d+"/>)"))) << xml;
  EXPECT_NE(Unzip(xlsx, "xl/sharedStrings.xml").find("Žluťoučký kůň"), std::string::npos);
  EXPECT_NE(Unzip(xlsx, "xl/workbook.xml").find("name=\"Docházka\""), std::string::npos);
  EXPECT_NE(Unzip(xlsx, "xl/styles.xml").find("formatCode=\"d.m.yyyy\""), std::string::npos);
}

TEST_F(XlsSave, FailureLeavesNoTemporaryFile) {
  xls::Workbook book;
  book.AddSheet("a[1]");
  // The brackets in the sheet name make Save fail, and it must remove its temporary file on the
  // way out too.
  EXPECT_THROW(book.Save(), xls::EXlsError);
  EXPECT_TRUE(TmpIsEmpty());
}

// A temporary folder that cannot take the file: the folder and the reason are told, and the next
// save into a usable folder succeeds.
TEST_F(XlsSave, AnUnusableTemporaryFolderIsRefusedWithItsReason) {
  // A regular file, so a folder path through it cannot exist.
  std::ofstream(dir_ / "plain") << "not a folder";
  struct Case {
    const char *name;
    fs::path folder;
    const char *reason;
  };
  const Case cases[] = {
      {"a path through a regular file", dir_ / "plain" / "tmp", "Not a directory"},
      {"a folder removed", dir_ / "removed", "No such file or directory"},
  };
  xls::Workbook book;
  book.AddSheet("List").SetValue(0, 0, 1.0);
  // The unusable folders are tried one after the other on the same book, and each message must
  // name the folder and the system's reason.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TMPDIR", c.folder.c_str(), 1);
    try {
      book.Save();
      ADD_FAILURE() << "saved";
    } catch (const xls::EXlsError &e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot create a temporary file in " + c.folder.string() + ": " + c.reason);
    }
  }
  // Back to a usable folder: the same book saves and leaves nothing behind.
  setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  EXPECT_EQ(book.Save().substr(0, 2), "PK");
  EXPECT_TRUE(TmpIsEmpty());
}

// The xlsx width counts the cell padding, 5 pixels at 7 pixels per digit of the default font, in
// 1/256 of a character; a spreadsheet program turns it into whole pixels and shows the characters
// those pixels hold, to two decimals.
TEST_F(XlsSave, ColumnWidthIn256thsOfACharacter) {
  struct Case {
    int col, width256;
    double characters;
  };
  // Widths are given in 1/256 of a character: 10*256 asks for 10 characters in column A, and
  // 25*256 asks for 25 in column D.
  const Case cases[] = {{0, 10 * 256, 10}, {3, 25 * 256, 25}};
  xls::Workbook book;
  xls::Sheet &sheet = book.AddSheet("List");
  for (const Case &c : cases) {
    sheet.SetColumnWidth(c.col, c.width256);
  }
  const std::string xml = Unzip(book.Save(), "xl/worksheets/sheet1.xml");
  for (const Case &c : cases) {
    // The <col> elements count columns from 1.
    const std::string n = std::to_string(c.col + 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        xml, m, std::regex("<col min=\"" + n + "\" max=\"" + n + "\" width=\"([0-9.]+)\"")))
        << xml;
    // A file width w becomes pixels as trunc((256*w + 18)/256*7), since trunc(128/7) is 18. For
    // example, a width of 10.71 gives trunc((2741.76 + 18)/256*7) = 75 pixels.
    const double pixels = std::trunc((256 * std::stod(m[1]) + std::trunc(128 / 7)) / 256 * 7);
    // The padding is taken off and the result rounded to two decimals: (75 - 5)/7 gives 10
    // characters, which must equal what was asked for.
    EXPECT_EQ(std::trunc((pixels - 5) / 7 * 100 + 0.5) / 100, c.characters) << m[0];
  }
}

TEST_F(XlsSave, MergedRangeKeepsTheTopLeftValue) {
  xls::Workbook book;
  xls::Sheet &sheet = book.AddSheet("List");
  // Rows 1-2 and columns 1-3 are B2:D3 in A1 notation, and the value goes to the top-left cell
  // (1,1), which is B2.
  sheet.Merge(1, 1, 2, 3);
  sheet.SetValue(1, 1, 12.25);
  const std::string xml = Unzip(book.Save(), "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"B2:D3\"/>"), std::string::npos) << xml;
  // 12.25 has no style, so the cell carries no s attribute.
  EXPECT_NE(xml.find("<c r=\"B2\"><v>12.25</v></c>"), std::string::npos) << xml;
}

// Each distinct style is one cell format in the file, however many cells share it.
TEST_F(XlsSave, OneCellFormatPerDistinctStyle) {
  // Builds a book whose column A is bold and column B yellow over the given number of rows. It
  // returns the count attribute of cellXfs in styles.xml, or -1 when that is not found.
  const auto cellFormats = [&](int rows) {
    xls::Workbook book;
    xls::Sheet &sheet = book.AddSheet("List");
    sheet.ApplyToBox(Format().Bold(), 0, 0, rows - 1, 0);
    sheet.ApplyToBox(Format().Fill(kYellow), 0, 1, rows - 1, 1);
    std::smatch m;
    const std::string styles = Unzip(book.Save(), "xl/styles.xml");
    EXPECT_TRUE(std::regex_search(styles, m, std::regex(R"re(<cellXfs count="(\d+)")re")));
    return m.size() > 1 ? std::stoi(m[1]) : -1;
  };
  // Fifty rows of each style must give as many formats as one row does.
  EXPECT_EQ(cellFormats(50), cellFormats(1));
  EXPECT_EQ(cellFormats(1), 3); // the default and the two styles
}

} // namespace
