/*
 * Loads every TINI row into memory as tLine records, answers lookups by parameter name or computer
 * name from that copy, and writes the rows back as SQL through the OnDataSet and OnSql callbacks.
 * The constructor loads at once, so lookups work before any callback is set, but Commit needs
 * OnDataSet first. Find also keeps the last row it looked at and the index of the match.
 */
#include "core/InitUnit2.h"

#include "platform/rtl/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace core {

namespace {

// Both sides upper-cased by ASCII rules only: accented letters must match exactly.
bool SameAscii(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return true;
}

} // namespace

TPar::TPar(memtable::TkbmMemTable &fDs)
    : fDataSet(fDs), fkm(std::make_unique<memtable::TkbmMemTable>("fkm")) {
  LoadParam();
}

void TPar::LoadParam() {
  fVal.clear();
  lRec = nullptr;
  // The filter is dropped and the set reopened so that every row is read afresh, not only the rows
  // a caller had filtered.
  fDataSet.SetFiltered(false);
  fDataSet.SetFilter("");
  fDataSet.Close();
  fDataSet.Open();
  Empty = false;
  fDataSet.First();
  if (fDataSet.Eof()) {
    Empty = true;
    rtl::ShowMessage("Tabulka parametrů TINI je prázdná, spusťte trenlap.exe v instalaci mirestu");
    return;
  }
  for (; !fDataSet.Eof(); fDataSet.Next()) {
    tLine line;
    line.pkey = static_cast<int>(fDataSet.FieldByName("PKEY").AsInteger());
    line.ParName = fDataSet.FieldByName("PRNM").AsString();
    line.Value = fDataSet.FieldByName("VLPAR").AsString();
    line.CompName = fDataSet.FieldByName("COMPNAME").AsString();
    line.Typ = fDataSet.FieldByName("TYP").AsString();
    line.Section = fDataSet.FieldByName("SECTION").AsString();
    line.Description = fDataSet.FieldByName("DESCR").AsString();
    fVal.push_back(std::move(line));
  }
}

const tLine *TPar::Find(std::string_view text, std::string tLine::*field) {
  if (Empty)
    return nullptr;
  // A linear scan in load order where the first match wins, so a duplicated name hides the later
  // rows.
  for (size_t i = 0; i < fVal.size(); ++i) {
    lRec = &fVal[i];
    if (SameAscii(fVal[i].*field, text)) {
      fSelectedItem = static_cast<int>(i);
      return lRec;
    }
  }
  return nullptr;
}

std::string TPar::ReadString(std::string_view Ident, std::string_view Default) {
  const tLine *line = Find(Ident, &tLine::ParName);
  return line != nullptr ? line->Value : std::string(Default);
}

const tLine *TPar::findComp(std::string_view CompName) { return Find(CompName, &tLine::CompName); }

void TPar::WriteString(const tLine &line) {
  if (!OnDataSet)
    throw rtl::Exception("Neni nastaven callback na TPar.WriteString");
  // Row values are written as quoted literals, so a quote in a value stays part of the value.
  const std::string name = QuotedSql(line.ParName);
  // The callback fills fkm with the count. A name stored two or more times is deleted and inserted
  // again as one row: cnt 3 leads to a delete and then an insert, cnt 1 to an update, and cnt 0 to
  // an insert with a key from GEN_INI.
  OnDataSet(this, "select count(*) as cnt from TINI where prnm=" + name + " ", *fkm);
  int64_t cnt = fkm->FieldByName("cnt").AsInteger();
  if (cnt > 1) {
    if (OnSql)
      OnSql(this, "delete from TINI where prnm=" + name + " ");
    cnt = 0;
  }
  std::string sql;
  if (cnt == 0)
    sql = "insert into TINI (pkey, prnm, vlpar,compname,typ,section,descr) values ( "
          "GEN_ID(GEN_INI,1), " +
          name + ", " + QuotedSql(line.Value) + "," + QuotedSql(line.CompName) + "," +
          QuotedSql(line.Typ) + "," + QuotedSql(line.Section) + "," + QuotedSql(line.Description) +
          " )";
  else
    sql = "update TINI set VLPAR=" + QuotedSql(line.Value) +
          ", compname=" + QuotedSql(line.CompName) + ",typ=" + QuotedSql(line.Typ) +
          ",section=" + QuotedSql(line.Section) + ", descr=" + QuotedSql(line.Description) +
          " where PRNM=" + name + " ";
  // Without OnSql nothing is written and no error is raised.
  if (OnSql)
    OnSql(this, sql);
}

void TPar::Commit() {
  // Each row costs a count query plus one or two statements.
  for (const tLine &line : fVal)
    WriteString(line);
}

} // namespace core
