/*
 * Holds table PRESCAS2 in memory and answers, per person, year and month, how much overtime was
 * sent out of a month or received into one. VyctiTabulkuPrescasu must run first (SetRok calls it):
 * it loads the rows, gives both copy tables the loaded structure and builds the two month indexes.
 * Prijate and Odeslane share Secti, which sums the matching rows and appends each one to its copy
 * table. Prescas reads a single row and copies nothing.
 */
#include "engine/aPrescas.h"

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"

namespace engine {

namespace {

constexpr const char *PrescasSelect =
    "select PRESCAS2.*,PERSON.PR,PERSON.JM,PERSON.TI,PERSON.PID,SHAD.LGNAME from PRESCAS2  left "
    "join PERSON on PERSON.GID=PRESCAS2.GID  left join SHAD on PRESCAS2.LGNUM=SHAD.LGNUM  order "
    "by PRESCAS2.GID,PRESCAS2.ROK,PRESCAS2.MESIC";

// Source and target month of a transfer, each an index of the person, year and month.
constexpr const char *MesicIndex = "Mesic";
// The source month is keyed by these fields, so Odeslane matches the month the overtime left.
constexpr const char *MesicFields = "GID;ROK;Mesic";
constexpr const char *MesicDoIndex = "MesicDo";
// The target month is keyed by these fields, so Prijate matches the month the overtime arrived in.
constexpr const char *MesicDoFields = "GID;ROK_DO;Mesic_DO";

} // namespace

void TPrescas::VyctiTabulkuPrescasu(int /*ARok*/) {
  if (!OnDataSet)
    throw rtl::Exception("Neni fOnSelect pro vycteni tabulky PRESCASU");
  OnDataSet(this, PrescasSelect, fkmPRESCAS);
  // Re-creating the copy tables from the loaded structure empties them and keeps their field
  // positions equal to fkmPRESCAS's.
  fkmPrijato.CreateTableAs(fkmPRESCAS, memtable::mtcpoStructure);
  fkmOdeslano.CreateTableAs(fkmPRESCAS, memtable::mtcpoStructure);
  // A load may bring a table of another structure: the indexes are made for every load.
  fkmPRESCAS.AddIndex(MesicIndex, MesicFields);
  fkmPRESCAS.AddIndex(MesicDoIndex, MesicDoFields);
}

double TPrescas::Prijate(int AGid, int ARok, int AMesic) {
  return Secti(fkmPrijato, MesicDoIndex, MesicDoFields, AGid, ARok, AMesic);
}

double TPrescas::Odeslane(int AGid, int ARok, int AMesic) {
  return Secti(fkmOdeslano, MesicIndex, MesicFields, AGid, ARok, AMesic);
}

double TPrescas::Secti(memtable::TkbmMemTable &ACopies, const char *AIndex, const char *AFields,
                       int AGid, int ARok, int AMesic) {
  // Walks forward from the row Locate finds while the three fields equal the key, so AIndex must
  // order by exactly the fields in AFields. Example: two transfers into 2024/3 of 1.5 and 2 give
  // 3.5, and both rows are appended to ACopies.
  fkmPRESCAS.SetIndexName(AIndex);
  const std::vector<memtable::Value> key = {int64_t{AGid}, int64_t{ARok}, int64_t{AMesic}};
  double sum = 0;
  if (!fkmPRESCAS.Locate(AFields, key))
    return sum;
  std::vector<memtable::TField *> fields;
  for (const std::string &name : rtl::SplitDelimited(AFields, ';'))
    fields.push_back(&fkmPRESCAS.FieldByName(name));
  const auto sameMonth = [&] {
    for (size_t i = 0; i < fields.size(); ++i)
      if (memtable::CompareValues(fields[i]->AsValue(), key[i], false) != 0)
        return false;
    return true;
  };
  for (; !fkmPRESCAS.Eof() && sameMonth(); fkmPRESCAS.Next()) {
    sum += fkmPRESCAS.FieldByName("PRES").AsFloat();
    ACopies.Append();
    // Fields are copied by position, which works because the copy tables share fkmPRESCAS's
    // structure.
    for (int i = 0; i < fkmPRESCAS.FieldCount(); ++i)
      ACopies.Fields(i).SetValue(fkmPRESCAS.Fields(i).AsValue());
    ACopies.Post();
  }
  return sum;
}

double TPrescas::Prescas(int Gid, int Rok, int Mesic) {
  // Only the first row found under the source-month index is read; further transfers of that month
  // are not added.
  fkmPRESCAS.SetIndexName(MesicIndex);
  if (!fkmPRESCAS.Locate(MesicFields, {int64_t{Gid}, int64_t{Rok}, int64_t{Mesic}}))
    return 0;
  return fkmPRESCAS.FieldByName("PRES").AsFloat();
}

void TPrescas::EmptyTables() {
  fkmPrijato.EmptyTable();
  fkmOdeslano.EmptyTable();
}

void TPrescas::SetRok(int Value) {
  fRok = Value;
  VyctiTabulkuPrescasu(Value);
}

} // namespace engine
