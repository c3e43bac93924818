// The fund definitions: loading, the name list and the choice of a fund by its key.
#include "engine/eFondy.h"

#include "platform/rtl/format.h"

namespace engine {

void TFondyDef::loadFromDataSet(memtable::TkbmMemTable &AFondy) {
  // Structure and field properties come over with the rows. FondList runs afterwards, so the name
  // list matches the new rows.
  fkFondy.LoadFromDataSet(AFondy, memtable::mtcpoStructure | memtable::mtcpoProperties);
  FondList();
}

void TFondyDef::FondList() {
  fTSf.clear();
  for (fkFondy.First(); !fkFondy.Eof(); fkFondy.Next()) {
    RFondName name;
    name.Text = fkFondy.FieldByName("NAZEV").AsString();
    name.Res.pkey = static_cast<int>(fkFondy.FieldByName("PKEY").AsInteger());
    name.Res.nhVolno = static_cast<int>(fkFondy.FieldByName("NHVOLNO").AsInteger());
    // Only NHVOLNO 1 and 2 add a mark to the name; any other value leaves the name as it is.
    if (name.Res.nhVolno == 1)
      name.Text += " [NPP registrace]";
    else if (name.Res.nhVolno == 2)
      name.Text += " [NPP výběr]";
    fTSf.push_back(std::move(name));
  }
}

void TFondyDef::SetKey(int key) {
  // Example: key 3 becomes 23, while 20 and 25 stay as they are. A negative key such as -5 becomes
  // 15.
  fKey = key < 20 ? key + 20 : key;
  if (!fkFondy.Locate("PKEY", {int64_t{fKey}})) {
    fkFondy.Append();
    fkFondy.FieldByName("PKEY").SetAsInteger(fKey);
    fkFondy.FieldByName("NAZEV").SetAsString("Vymazaný fond");
    fkFondy.FieldByName("PRICITEJ_K_FONDU").SetAsInteger(0);
    fkFondy.Post();
  }
  // The second Locate puts the cursor back on the fund's row after the Post. The raise happens
  // only if even the appended row cannot be found.
  if (!fkFondy.Locate("PKEY", {int64_t{fKey}}))
    throw EFondyDef(rtl::Format("V tabulce fondu neexistuje pozadovany index %d", {fKey}));
}

// Reads the current row, which is the one the last SetKey positioned on.
memtable::Value TFondyDef::Field(std::string_view field) {
  return fkFondy.FieldByName(field).AsValue();
}

int TFondyDef::FieldInt(std::string_view field) {
  return static_cast<int>(fkFondy.FieldByName(field).AsInteger());
}

double TFondyDef::FieldDouble(std::string_view field) {
  return fkFondy.FieldByName(field).AsFloat();
}

} // namespace engine
