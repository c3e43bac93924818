#include "programs/demodata.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <ostream>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/script.h"
#include "platform/memtable/value.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/rtl/stopsignals.h"
#include "platform/rtl/textfile.h"

namespace demodata {

namespace {

using memtable::Value;

constexpr double kHour = 1.0 / 24;
constexpr int kMinutesPerHour = 60;

// Every group works 8 hours a day and deducts a 30-minute pause after 6, 12 and 18 hours worked.
constexpr double kWorkingTime = 8 * kHour;
constexpr double kPause = 0.5 * kHour;
constexpr double kFirstPauseAfter = 6 * kHour;

// Groups. 1, 2 and 3 are the system's own: all persons, the unassigned and the deleted.
constexpr int64_t kAllPersons = 1;
constexpr int64_t kUnassigned = 2;
constexpr int64_t kDeleted = 3;
constexpr int64_t kOffice = 10;     // flexible working time with a working-time plan
constexpr int64_t kWorkshop = 11;   // fixed working time, cut and rounded
constexpr int64_t kProduction = 12; // three shifts by the shift calendar

// Users, numbered by the generator in the order they are inserted.
constexpr int64_t kAdmin = 1;
constexpr int64_t kForeman = 2;   // sees the workshop and the production
constexpr int64_t kReception = 3; // sees one person, the director
constexpr int64_t kIntern = 4;    // whose login has expired

// A punch with REZ = kStruck + user was struck out by that user.
constexpr int64_t kStruck = 30000;

// Persons the data treats specially.
constexpr int64_t kDirector = 102;
constexpr int64_t kPartTimer = 109;
constexpr int64_t kNewcomer = 138; // entered by the foreman, not yet audited

// Terminals and their probes.
constexpr int64_t kGate = 1;
constexpr int64_t kHall = 2;
enum Probe : int64_t { kArrival = 1, kDeparture = 2, kBusinessTrip = 3, kDoctor = 4 };

// Funds. An entry of fund F is a punch of terminal 0 with probe F - 20.
constexpr int64_t kCarriedBalance = 18;
constexpr int64_t kPaidOvertime = 19;
constexpr int64_t kTripFund = 20;
constexpr int64_t kVacation = 21;
constexpr int64_t kSickness = 22;
constexpr int64_t kDoctorFund = 23;
constexpr int64_t kFamilyCare = 24;
constexpr int64_t kFundProbeOffset = 20;

// Shifts, started at these hours.
constexpr int64_t kMorning = 1;
constexpr int64_t kAfternoon = 2;
constexpr int64_t kNight = 3;
constexpr int kShiftStartHour[] = {0, 6, 14, 22};

// The office's working-time plan, Monday first: a long week and a short Friday, 40 hours in all.
constexpr double kOfficePlan[7] = {
    8.5 * kHour, 8.5 * kHour, 8.5 * kHour, 8.5 * kHour, 6 * kHour, 0, 0};
constexpr double kPartTimePlan = 4 * kHour;

struct TGroupDef {
  int64_t id;
  const char *name;
  int64_t shifts;    // POCITAT_SMENY
  int64_t shiftCode; // DSMENA: 10 = lunch deducted, +1 = repeated arrivals allowed
  // Rounding step codes of day totals, arrivals and departures.
  int64_t dayStep;
  int64_t arrivalStep;
  int64_t departureStep;
  double arrivalCut;   // 0 = none, else the time of day arrivals count from
  double departureCut; // 0 = none, else the time of day departures count until
  int64_t weekendOvertime;
};

const TGroupDef kGroups[] = {
    {kAllPersons, "VŠECHNY", 0, 10, 0, 0, 0, 0, 0, 0},
    {kUnassigned, "NEZAŘAZENÍ", 0, 10, 0, 0, 0, 0, 0, 0},
    {kDeleted, "SMAZANÉ", 0, 10, 0, 0, 0, 0, 0, 0},
    {kOffice, "Kancelář", 0, 11, 0, 0, 0, 6 * kHour, 19 * kHour, 0},
    // Steps 5, 15 and 15 minutes; arrivals before 7:00 and departures after 15:30 are cut.
    {kWorkshop, "Dílna", 0, 10, 2, 4, 4, 7 * kHour, 15.5 * kHour, 1},
    // The break of a shift is working time, so the production deducts no lunch.
    {kProduction, "Výroba – směny", 1, 0, 0, 0, 0, 0, 0, 0},
};

struct TPersonDef {
  int64_t gid;
  int64_t group;
  const char *surname;
  const char *firstName;
  const char *title;
};

const TPersonDef kPersons[] = {
    {101, kOffice, "Nováková", "Jana", "Ing."},    {102, kOffice, "Dvořák", "Petr", "Ing."},
    {103, kOffice, "Černá", "Lucie", "Bc."},       {104, kOffice, "Procházka", "Tomáš", ""},
    {105, kOffice, "Kučerová", "Markéta", "Mgr."}, {106, kOffice, "Veselý", "Jiří", ""},
    {107, kOffice, "Horáková", "Eva", ""},         {108, kOffice, "Němec", "Martin", "Ing."},
    {109, kOffice, "Marková", "Zuzana", ""},       {110, kOffice, "Pokorný", "Jan", ""},
    {111, kWorkshop, "Růžička", "Josef", ""},      {112, kWorkshop, "Beneš", "Pavel", ""},
    {113, kWorkshop, "Fialová", "Věra", ""},       {114, kWorkshop, "Sedláček", "Miroslav", ""},
    {115, kWorkshop, "Doležal", "Karel", ""},      {116, kWorkshop, "Zeman", "Lukáš", ""},
    {117, kWorkshop, "Kolářová", "Ivana", ""},     {118, kWorkshop, "Navrátil", "František", ""},
    {119, kWorkshop, "Čermák", "Václav", ""},      {120, kWorkshop, "Urban", "Ondřej", ""},
    {121, kWorkshop, "Vaněk", "Stanislav", ""},    {122, kWorkshop, "Blažek", "Radek", ""},
    {123, kWorkshop, "Kříž", "Jaroslav", ""},      {124, kProduction, "Šťastný", "Michal", ""},
    {125, kProduction, "Bartoš", "Roman", ""},     {126, kProduction, "Vlček", "Zdeněk", ""},
    {127, kProduction, "Kovářová", "Hana", ""},    {128, kProduction, "Polák", "Milan", ""},
    {129, kProduction, "Musil", "David", ""},      {130, kProduction, "Šimek", "Jakub", ""},
    {131, kProduction, "Kopecký", "Aleš", ""},     {132, kProduction, "Holub", "Vojtěch", ""},
    {133, kProduction, "Štěpánek", "Filip", ""},   {134, kProduction, "Matoušková", "Kateřina", ""},
    {135, kProduction, "Konečný", "Vladimír", ""}, {136, kProduction, "Hájek", "Daniel", ""},
    {137, kProduction, "Tichý", "Libor", ""},      {138, kUnassigned, "Malý", "Adam", ""},
    {139, kUnassigned, "Žáková", "Tereza", ""},    {140, kDeleted, "Svoboda", "Antonín", ""},
};

// ---------------------------------------------------------------------------------------------
// Inserting rows

// A row as its columns with their values.
using Record = std::vector<std::pair<std::string_view, Value>>;

// A key column that takes the next value of its generator, so that the rows the programs insert
// later get keys past these.
struct TGeneratedKey {
  std::string_view column;
  std::string_view generator;
};

// A stop is seen from a request of `stop`, and from a stop signal as soon as it is sent, before
// ravkdemodb's watch has turned it into a request: a signal sent before the database takes its
// name always ends the build.
bool Stopped(const std::stop_token &stop) {
  return stop.stop_requested() || rtl::StopSignalPending();
}

void ThrowIfStopped(const std::stop_token &stop) {
  if (Stopped(stop))
    throw rtl::EAbort();
}

// Inserts the records, which all have the columns of the first, through one insert text.
int Insert(db::TIBTransaction &transaction, std::string_view table,
           const std::vector<Record> &records, const std::stop_token &stop,
           const TGeneratedKey &key = {}) {
  if (records.empty())
    return 0;
  std::string names, values;
  if (!key.column.empty()) {
    names.append(key.column).append(", ");
    values.append("gen_id(").append(key.generator).append(", 1), ");
  }
  for (size_t i = 0; i < records.front().size(); ++i) {
    const std::string_view separator = i == 0 ? "" : ", ";
    names.append(separator).append(records.front()[i].first);
    values.append(separator).append("?");
  }
  db::TIBQuery query(transaction, std::string(table));
  query.SQL = "insert into " + std::string(table) + " (" + names + ") values (" + values + ")";
  for (const Record &record : records) {
    ThrowIfStopped(stop);
    query.Params.clear();
    for (const auto &[column, value] : record)
      query.Params.push_back(value);
    query.ExecSQL();
  }
  return static_cast<int>(records.size());
}

// ---------------------------------------------------------------------------------------------
// Days

using Day = int; // a whole day number

Day DayOf(int year, int month, int day) {
  return static_cast<Day>(rtl::EncodeDate(year, month, day));
}

int YearOf(Day day) {
  int year, month, dayOfMonth;
  rtl::DecodeDate(day, year, month, dayOfMonth);
  return year;
}

int WeekdayOf(Day day) { return rtl::DayOfTheWeek(day); } // Monday 1 .. Sunday 7

Day FirstOfMonth(Day day) {
  int year, month, dayOfMonth;
  rtl::DecodeDate(day, year, month, dayOfMonth);
  return DayOf(year, month, 1);
}

Day FirstOfNextMonth(Day day) { return static_cast<Day>(rtl::IncMonth(FirstOfMonth(day), 1)); }

std::string DateText(double day) { return rtl::FormatDateTime("yyyy-mm-dd", day); }
std::string StampText(double value) { return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }

// Easter Sunday of the Gregorian calendar (the anonymous algorithm of Meeus).
Day EasterSunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int monthDay = h + l - 7 * m + 114;
  return DayOf(year, monthDay / 31, monthDay % 31 + 1);
}

// The Czech public holidays of a year.
std::vector<Day> Holidays(int year) {
  static const std::pair<int, int> fixed[] = {{1, 1},   {5, 1},   {5, 8},   {7, 5},
                                              {7, 6},   {9, 28},  {10, 28}, {11, 17},
                                              {12, 24}, {12, 25}, {12, 26}};
  std::vector<Day> days;
  for (const auto &[month, day] : fixed)
    days.push_back(DayOf(year, month, day));
  const Day easter = EasterSunday(year);
  if (year >= 2016) // Good Friday has been a holiday since 2016
    days.push_back(easter - 2);
  days.push_back(easter + 1);
  return days;
}

// ---------------------------------------------------------------------------------------------
// Random choices

// A small deterministic generator (splitmix64). The standard distributions may differ between
// library versions, so the choices are made from its raw numbers, and every person and day gets
// its own stream: the punches of a date do not depend on which dates are generated with it.
class TDice {
public:
  TDice(uint64_t a, uint64_t b) : state_(0x5EED2024ULL ^ (a * 0x100000001B3ULL) ^ (b << 24)) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

private:
  uint64_t state_;
};

// ---------------------------------------------------------------------------------------------
// The calendar of the firm

class TCalendar {
public:
  // Holidays of the years of the generated months and of today.
  TCalendar(Day first, Day today) {
    for (int year = YearOf(first); year <= YearOf(today); ++year)
      for (Day day : Holidays(year))
        holidays_.insert(day);
  }
  const std::set<Day> &HolidayDays() const { return holidays_; }

  bool IsWorkingDay(Day day) const { return WeekdayOf(day) <= 5 && !holidays_.contains(day); }

  // The shift of the production on a working day, 0 on other days. The whole crew rotates weekly:
  // mornings, afternoons, nights.
  int64_t ShiftOf(Day day) const {
    if (!IsWorkingDay(day))
      return 0;
    const Day aMonday = DayOf(2000, 1, 3);
    return kMorning + ((day - aMonday) / 7 % 3 + 3) % 3;
  }

private:
  std::set<Day> holidays_;
};

// The planned working time of a person on a working day.
double PlanOf(const TPersonDef &person, Day day) {
  if (person.gid == kPartTimer)
    return kPartTimePlan;
  if (person.group == kOffice)
    return kOfficePlan[WeekdayOf(day) - 1];
  return kWorkingTime;
}

// ---------------------------------------------------------------------------------------------
// Tables of the firm

// Every group works 8 hours a day, deducts its pauses by the same thresholds, takes 16 (8 hours) as
// its individual working-time code and 12 hours as its longest shift; no group removes holidays,
// rounds sub-totals or rounds by probe.
std::vector<Record> Groups() {
  std::vector<Record> records;
  for (const TGroupDef &g : kGroups)
    records.push_back({{"ID", g.id},
                       {"PS", g.name},
                       {"POCITAT_SMENY", g.shifts},
                       {"PRACDOBA", kWorkingTime},
                       {"DSMENA", g.shiftCode},
                       {"OB1", kFirstPauseAfter},
                       {"OB2", 2 * kFirstPauseAfter},
                       {"OB3", 3 * kFirstPauseAfter},
                       {"DPAUSA", kPause},
                       {"DDEN", g.dayStep},
                       {"DPR", g.arrivalStep},
                       {"DOD", g.departureStep},
                       {"DMES", 16},
                       {"CUTPRICHOD", int64_t{g.arrivalCut > 0}},
                       {"CPRICHOD", g.arrivalCut},
                       {"CUTODCHOD", int64_t{g.departureCut > 0}},
                       {"CODCHOD", g.departureCut},
                       {"VIKENDTOPRESCAS", g.weekendOvertime},
                       {"VYMAZSVATKY", 0},
                       {"DMAX", 12},
                       {"ROUNDSUBTOTAL", 0},
                       {"DYNZAO", 0}});
  return records;
}

// A chip or terminal identifier in its text form "FF-SSSSSSSSSSSS*CC", with the 1-Wire CRC-8 of
// the family and serial bytes as the chip sends them (serial from its lowest byte).
std::string ChipText(uint8_t family, uint64_t serial) {
  uint8_t crc = 0;
  auto add = [&crc](uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
      const bool mix = ((crc ^ byte) & 1) != 0;
      crc >>= 1;
      if (mix)
        crc ^= 0x8C;
    }
  };
  add(family);
  for (int i = 0; i < 6; ++i)
    add(static_cast<uint8_t>(serial >> (8 * i)));
  return rtl::Format("%.2X-%.12X*%.2X", {family, serial, crc});
}

// Every person was entered and audited by the administrator, except the newcomer, whom the
// foreman entered and nobody has audited yet.
std::vector<Record> Persons() {
  std::vector<Record> records;
  for (const TPersonDef &p : kPersons) {
    const bool audited = p.gid != kNewcomer;
    const int64_t operation = p.group == kDeleted ? 3 : 1; // deleted, inserted
    records.push_back({{"GID", p.gid},
                       {"PS", p.group},
                       {"PR", p.surname},
                       {"JM", p.firstName},
                       {"TI", p.title},
                       {"PID", std::to_string(p.gid + 900)},
                       {"CID", ChipText(0x01, 0x00001C3A0000ULL + static_cast<uint64_t>(p.gid))},
                       {"IND", 0},
                       {"LGEDITOR", audited ? kAdmin : kForeman},
                       {"LGAUDITOR", audited ? Value(kAdmin) : Value()},
                       {"LGVALID", int64_t{audited}},
                       {"LGOPER", operation}});
  }
  return records;
}

// Users, each with the password equal to the name, so that the first login asks for a new one.
std::vector<Record> Users(Day first) {
  const Value none;
  auto user = [](const char *name, int64_t update, int64_t readTerminals, int64_t reception,
                 int64_t allPresence, int64_t editChips, int64_t strike, const Value &from,
                 const Value &until) {
    return Record{{"LGNAME", name},
                  {"LGPASS", name},
                  {"AKT", update},
                  {"ACT", 1},
                  {"RD", readTerminals},
                  {"RECEPCE", reception},
                  {"TESTVSE", allPresence},
                  {"ZMENACIPU", editChips},
                  {"CIPINFO", editChips},
                  {"PRIDEJOSOBU", editChips},
                  {"ODEBEROSOBU", editChips},
                  {"OMEZPLATNOST", int64_t{!memtable::IsNull(from)}},
                  {"AOD", from},
                  {"ADO", until},
                  {"MAZATSKRTY", strike}};
  };
  // The intern could log in during the first generated month only.
  const Value from = StampText(first);
  const Value until = StampText(FirstOfNextMonth(first) - 1.0 / rtl::SecsPerDay);
  return {user("admin", 1, 1, 1, 1, 1, 1, none, none), user("mistr", 1, 0, 0, 0, 0, 1, none, none),
          user("recepce", 0, 0, 1, 1, 0, 0, none, none),
          user("stazista", 0, 0, 0, 0, 0, 0, from, until)};
}

// A group right has GID -1, a person right PSID -1.
std::vector<Record> Rights() {
  auto right = [](int64_t user, int64_t group, int64_t person, int64_t edit) {
    return Record{{"LGNUM", user}, {"PSID", group}, {"GID", person}, {"EDT", edit}, {"PRHL", 1}};
  };
  return {right(kForeman, kWorkshop, -1, 1), right(kForeman, kProduction, -1, 1),
          right(kReception, -1, kDirector, 0), right(kIntern, kOffice, -1, 0)};
}

// Probes 1 to 4 of every terminal, with their influence: arrival 1, departure 2. The business
// trip and the doctor are departures that start a fund until the person is back.
const std::pair<const char *, int64_t> kProbes[] = {
    {"Příchod", 1}, {"Odchod", 2}, {"Služební cesta", 2}, {"Lékař", 2}};

std::vector<Record> Terminals() {
  std::string names, influences;
  for (const auto &[name, influence] : kProbes) {
    names += (names.empty() ? "" : ":") + std::string(name);
    influences += (influences.empty() ? "" : ":") + std::to_string(influence);
  }
  auto terminal = [&](int64_t tid, const char *name, int64_t turnstile, const char *relay) {
    return Record{{"TID", tid},
                  {"\"Tlds\"", name},
                  {"\"Tldss\"", ChipText(0x20, 0x00004D2A1000ULL + static_cast<uint64_t>(tid))},
                  {"T1", names},
                  {"T1D", influences},
                  {"T2", ""},
                  {"T2D", ""},
                  {"ACTIVESUP", 1},
                  {"TLTI", 1},
                  {"SECMEDIUM", 0},
                  {"KREDIT", 0},
                  {"TURNIKET", turnstile},
                  {"ACTIVE", 1},
                  {"CASOM", 0},
                  {"CASOMS", ""},
                  {"OSOBI", 500},
                  {"OSOBS", ""},
                  {"LED", 1},
                  {"LEDS", "Signalizace průchodu"},
                  {"RELE", 1},
                  {"RELES", relay},
                  {"PINK", 0},
                  {"PINKS", ""},
                  {"DIPSWITCH", 0},
                  {"SWTIME", Value()},
                  {"DIP6", 0}};
  };
  return {terminal(kGate, "Vrátnice – hlavní vchod", 0, "Elektrický zámek"),
          terminal(kHall, "Výrobní hala", 1, "Turniket")};
}

struct TFundDef {
  int64_t key;
  const char *name;
  int64_t addsToDay;   // PLUS_DNY
  int64_t lowersPlan;  // MINUS_NORMA
  int64_t mealVoucher; // STRAVENKY
  int64_t lunchRule;   // OBED_NAROK
  int64_t transfer;    // PREVODSALDA: 1 the balance carried over, 2 paid-out overtime
};

const TFundDef kFunds[] = {
    {kCarriedBalance, "Převod salda", 1, 0, 0, 0, 1},
    {kPaidOvertime, "Proplacený přesčas", 1, 0, 0, 0, 2},
    {kTripFund, "Služební cesta", 1, 0, 1, 1, 0},
    {kVacation, "Dovolená", 1, 0, 0, 0, 0},
    {kSickness, "Nemoc", 0, 1, 0, 0, 0},
    {kDoctorFund, "Lékař", 1, 0, 0, 1, 0},
    {kFamilyCare, "Ošetřování člena rodiny", 0, 1, 0, 0, 0},
};

std::vector<Record> Funds() {
  std::vector<Record> records;
  for (const TFundDef &f : kFunds)
    records.push_back({{"PKEY", f.key},
                       {"NAZEV", f.name},
                       {"PRICITEJ_K_FONDU", 1},
                       {"PLUS_DNY", f.addsToDay},
                       {"MINUS_NORMA", f.lowersPlan},
                       {"STRAVENKY", f.mealVoucher},
                       {"OBED_NAROK", f.lunchRule},
                       {"NHVOLNO", 0},
                       {"PREVODSALDA", f.transfer}});
  return records;
}

// The probes of the terminals, and of terminal 0 one per fund entry, so that the shift evaluation,
// which reads a punch only together with its probe, sees the fund entries. Terminal 0 itself has
// no TLD row: the month evaluation joins the terminals to the punches and reads the fund entries
// on their own.
std::vector<Record> Probes() {
  auto probe = [](int64_t tid, int64_t so, const char *name, int64_t influence) {
    return Record{{"TID", tid}, {"SO", so}, {"SOS", name}, {"VLIV", influence}};
  };
  std::vector<Record> records;
  for (int64_t tid : {kGate, kHall}) {
    int64_t so = 1;
    for (const auto &[name, influence] : kProbes)
      records.push_back(probe(tid, so++, name, influence));
  }
  for (const TFundDef &f : kFunds)
    if (f.key != kCarriedBalance) // made by the evaluation, never an entry
      records.push_back(probe(0, f.key - kFundProbeOffset, f.name, 0));
  return records;
}

// A business trip or a visit to the doctor lasts from the punch at its probe to the next punch of
// the day, or fills the rest of the working day when the person does not come back (CTOEV 1).
std::vector<Record> FundTriggers() {
  const std::pair<int64_t, int64_t> triggers[] = {{kBusinessTrip, kTripFund},
                                                  {kDoctor, kDoctorFund}};
  std::vector<Record> records;
  for (int64_t tid : {kGate, kHall})
    for (const auto &[so, fund] : triggers) {
      Record record{{"TID", tid}, {"SO", so}, {"FONDKEY", fund}, {"CTOEV", 1}};
      for (const char *flag : {"CTOENDDAY", "ADTIME", "CTOENDTIME", "IPRICHOD", "OBED", "IPLOVOUCI",
                               "SLUZBA", "CTOVLIV"})
        record.emplace_back(flag, 0);
      for (const char *time : {"CTIME", "CODCHOD", "CPRICHOD", "PLOVPR1", "PLOVPR2", "PLOVODCHOD"})
        record.emplace_back(time, 0.0);
      records.push_back(std::move(record));
    }
  return records;
}

std::vector<Record> HolidayDays(const TCalendar &calendar) {
  std::vector<Record> records;
  for (Day day : calendar.HolidayDays())
    records.push_back({{"DI", DateText(day)}});
  return records;
}

// Plan 1, the office's, and plan 2, the part-timer's, one row per weekday.
std::vector<Record> PlanDays() {
  std::vector<Record> records;
  auto day = [&records](int64_t plan, int64_t weekday, double time, double from, double until) {
    records.push_back({{"PKEY", static_cast<int64_t>(records.size()) + 1},
                       {"FKEY", plan},
                       {"DEN", weekday},
                       {"PD1", time},
                       {"CUTFROM", time > 0 ? from : 0.0},
                       {"CUTINTO", time > 0 ? until : 0.0}});
  };
  for (int64_t weekday = 1; weekday <= 7; ++weekday)
    day(1, weekday, kOfficePlan[weekday - 1], 6 * kHour, weekday == 5 ? 16 * kHour : 19 * kHour);
  for (int64_t weekday = 1; weekday <= 7; ++weekday)
    day(2, weekday, weekday <= 5 ? kPartTimePlan : 0.0, 7 * kHour, 13 * kHour);
  return records;
}

// The office works by plan 1, the part-timer by plan 2.
std::vector<Record> PlanAssignments() {
  return {{{"FKEY", 1}, {"PSID", kOffice}, {"GID", Value()}},
          {{"FKEY", 2}, {"PSID", Value()}, {"GID", kPartTimer}}};
}

// The evaluation parameters. The lunch thresholds and the arrival cut come from the groups, the
// rest decides here.
std::vector<Record> Parameters() {
  const char *time = "T";
  const char *flag = "B";
  const std::tuple<const char *, const char *, const char *, const char *> parameters[] = {
      {"PAUSE1", "9/48", time, "Odpracovaná doba pro první přestávku"},
      {"PAUSE2", "9/24", time, "Odpracovaná doba pro druhou přestávku"},
      {"PAUSE3", "9/12", time, "Odpracovaná doba pro třetí přestávku"},
      {"DTDPAUSE", "1/48", time, "Délka přestávky"},
      {"URIZNIPRICHOD", "0", flag, "Ořezávat příchody"},
      {"UrizniPrichodVal", "1/4", time, "Čas, od kterého se počítá příchod"},
      {"VarovneHlasky", "1", flag, "Zobrazovat varovná hlášení"},
      {"NtFD", "1", flag, "Noční směna patří ke dni příchodu"},
      {"PosNocNaKonec", "0", flag, "Noční směna na konci období"},
      {"UrizniPrescas", "0", flag, "Krátit přesčas pod minimem"},
      {"UrizniPrescasVal", "1/48", time, "Nejmenší započtený přesčas"},
      {"VikendToPrescas", "0", flag, "Práce o víkendu je přesčas"},
      {"PotvrzovaniFondu", "0", flag, "Potvrzování fondů"},
      {"FondyVikend", "0", flag, "Automatické fondy i o víkendu"},
      {"FinalSumShow", "1", flag, "Zobrazovat celkové součty"},
      {"FinalSumColor", "$F0CAA6", "I", "Barva celkových součtů"},
      {"SvatkyToPrace", "0", flag, "Svátek ve všední den je pracovní den"},
      {"Kernel", "0", flag, "Počítat jen dobu uvnitř směny"},
      {"SpeedSelect", "0", flag, "Načítat jen průchody s vlivem"},
      {"JenStroj", "0", flag, "Směny jen ze strojových průchodů"},
      {"ZobrazujSkrty", "0", flag, "Zobrazovat škrtnuté průchody"},
      {"ObedyCros", "0", flag, "Odečítat oběd i ve výsledcích podle dnů"},
      {"PrevodPrescasu", "0", flag, "Převádět saldo mezi měsíci"},
      {"MinusoveSaldo", "0", flag, "Převádět i záporné saldo nad 10 hodin"},
      {"LockSalda", "0", flag, "Zamykat uložená salda"},
      {"PrevodyJenProMesic", "0", flag, "Převody jen do aktuálního měsíce"},
  };
  std::vector<Record> records;
  for (const auto &[name, value, type, description] : parameters)
    records.push_back({{"PRNM", name},
                       {"VLPAR", value},
                       {"TYP", type},
                       {"COMPNAME", ""},
                       {"SECTION", "DOCH"},
                       {"DESCR", description}});
  return records;
}

std::vector<Record> Shifts() {
  const std::tuple<int64_t, const char *, const char *> shifts[] = {
      {kMorning, "Ranní", "R"}, {kAfternoon, "Odpolední", "O"}, {kNight, "Noční", "N"}};
  std::vector<Record> records;
  for (const auto &[key, name, shortName] : shifts) {
    const double start = kShiftStartHour[key] * kHour;
    const double end = (kShiftStartHour[key] + 8) % 24 * kHour;
    records.push_back({{"SM_KEY", key},
                       {"NAZEV", name},
                       {"ZKRATKA", shortName},
                       {"ZACATEK", start},
                       {"KONEC", end},
                       {"PRJ", start},
                       {"PRJ_ENABLED", 0},
                       {"ODJ", end},
                       {"ODJ_ENABLED", 0},
                       {"DELKA", kWorkingTime},
                       {"NOC", int64_t{key == kNight}},
                       {"ODP", int64_t{key == kAfternoon}}});
  }
  return records;
}

// The production's shift on every working day of the generated months, today's month whole.
std::vector<Record> ShiftCalendar(const TCalendar &calendar, Day first, Day today) {
  std::vector<Record> records;
  for (Day day = first; day < FirstOfNextMonth(today); ++day)
    if (const int64_t shift = calendar.ShiftOf(day))
      records.push_back({{"GR_KEY", kProduction}, {"DI", DateText(day)}, {"SM_KEY", shift}});
  return records;
}

// The shifts allowed for the production, in the order that breaks ties between them.
std::vector<Record> ShiftPriorities() {
  std::vector<Record> records;
  for (int64_t shift : {kMorning, kAfternoon, kNight})
    records.push_back({{"SM_KEY", shift}, {"PSID", kProduction}});
  return records;
}

// The director moved two hours of overtime from the first generated month into the second.
std::vector<Record> OvertimeTransfers(Day first) {
  int year, month, day, nextYear, nextMonth;
  rtl::DecodeDate(first, year, month, day);
  rtl::DecodeDate(FirstOfNextMonth(first), nextYear, nextMonth, day);
  return {{{"GID", kDirector},
           {"ROK", year},
           {"MESIC", month},
           {"ROK_DO", nextYear},
           {"MESIC_DO", nextMonth},
           {"LGNUM", kAdmin},
           {"PRES", 2 * kHour}}};
}

// ---------------------------------------------------------------------------------------------
// Punches

struct TPunch {
  double dt;
  int64_t gid;
  int64_t tid;
  int64_t so;
  int64_t sp;  // user who entered it by hand, 0 for a terminal punch
  int64_t rez; // kStruck + the user who struck it out, else 0
  std::string note;
};

// What a working day brings a person.
enum class TDayKind {
  kOrdinary,
  kSick,
  kVacation,
  kDoctor,           // to the doctor and back
  kBusinessTrip,     // away for the rest of the day
  kNoDeparture,      // forgot to punch the departure
  kEnteredDeparture, // forgot it, and the supervisor entered it
  kStruckArrival,    // punched the arrival twice; the supervisor struck the second one out
};

// Mostly an ordinary day, now and then an absence or one of the usual mistakes.
TDayKind DrawDay(TDice &dice, bool mayTravel) {
  const int perMille = dice.Below(1000);
  if (perMille < 30)
    return TDayKind::kVacation;
  if (perMille < 40)
    return TDayKind::kDoctor;
  if (perMille < 50)
    return mayTravel ? TDayKind::kBusinessTrip : TDayKind::kOrdinary;
  if (perMille < 58)
    return TDayKind::kNoDeparture;
  if (perMille < 63)
    return TDayKind::kEnteredDeparture;
  if (perMille < 70)
    return TDayKind::kStruckArrival;
  return TDayKind::kOrdinary;
}

// Writes the punches and fund entries of one person.
class TPersonPunches {
public:
  TPersonPunches(const TPersonDef &person, std::vector<TPunch> &punches)
      : person_(person), punches_(punches), tid_(person.group == kOffice ? kGate : kHall),
        supervisor_(person.group == kWorkshop || person.group == kProduction ? kForeman : kAdmin) {}

  // A day of a person outside the production. The part-timer goes on no business trips: the
  // trip would be filled up to the group's full working time.
  void RegularDay(Day day, bool sick) {
    TDice dice(static_cast<uint64_t>(person_.gid), static_cast<uint64_t>(day));
    const double plan = PlanOf(person_, day);
    const TDayKind kind = sick ? TDayKind::kSick : DrawDay(dice, person_.gid != kPartTimer);
    const int arrival = ArrivalMinute(dice);
    const int departure = DepartureMinute(arrival, plan, dice);
    switch (kind) {
    case TDayKind::kSick:
      Fund(day, kSickness, plan);
      break;
    case TDayKind::kVacation:
      Fund(day, kVacation, plan);
      break;
    case TDayKind::kOrdinary:
      Punch(day, arrival, kArrival, dice);
      Punch(day, departure, kDeparture, dice);
      break;
    case TDayKind::kDoctor: {
      const int away = arrival + dice.Between(60, (departure - arrival) / 2);
      const int back = away + dice.Between(45, 120);
      Punch(day, arrival, kArrival, dice);
      Punch(day, away, kDoctor, dice);
      Punch(day, back, kArrival, dice);
      Punch(day, std::max(departure, back + 30), kDeparture, dice);
      break;
    }
    case TDayKind::kBusinessTrip:
      Punch(day, arrival, kArrival, dice);
      Punch(day, arrival + dice.Between(90, (departure - arrival) * 2 / 3), kBusinessTrip, dice);
      break;
    case TDayKind::kNoDeparture:
      Punch(day, arrival, kArrival, dice);
      break;
    case TDayKind::kEnteredDeparture: {
      Punch(day, arrival, kArrival, dice);
      TPunch &entered = Punch(day, departure, kDeparture, dice);
      entered.sp = supervisor_;
      entered.note = "Doplněno ručně – zapomenutý čip";
      break;
    }
    case TDayKind::kStruckArrival:
      Punch(day, arrival, kArrival, dice);
      Punch(day, arrival + dice.Between(1, 4), kArrival, dice).rez = kStruck + supervisor_;
      Punch(day, departure, kDeparture, dice);
      break;
    }
  }

  // A day of the production crew in its shift; the night shift ends the next morning. The crew's
  // only mistakes are struck-out arrivals.
  void ShiftDay(Day day, int64_t shift, bool sick) {
    TDice dice(static_cast<uint64_t>(person_.gid), static_cast<uint64_t>(day));
    const TDayKind kind = sick ? TDayKind::kSick : DrawDay(dice, false);
    if (kind == TDayKind::kSick || kind == TDayKind::kVacation) {
      Fund(day, sick ? kSickness : kVacation, kWorkingTime);
      return;
    }
    const int start = kShiftStartHour[shift] * kMinutesPerHour;
    const int arrival = start - dice.Between(5, 15);
    Punch(day, arrival, kArrival, dice);
    if (kind == TDayKind::kStruckArrival)
      Punch(day, arrival + dice.Between(1, 4), kArrival, dice).rez = kStruck + supervisor_;
    Punch(day, start + 8 * kMinutesPerHour + dice.Between(0, 12), kDeparture, dice);
  }

  // An arrival today, with no departure yet.
  void ArrivedToday(Day today) {
    TDice dice(static_cast<uint64_t>(person_.gid), static_cast<uint64_t>(today));
    Punch(today, ArrivalMinute(dice), kArrival, dice);
  }

private:
  int ArrivalMinute(TDice &dice) const {
    if (person_.gid == kPartTimer)
      return dice.Between(470, 490);
    switch (person_.group) {
    case kOffice:
      return dice.Between(395, 445); // flexible: 6:35 to 7:25
    case kWorkshop:
      return dice.Between(408, 424); // 6:48 to 7:04, now and then late
    default:
      return dice.Between(410, 420);
    }
  }

  int DepartureMinute(int arrival, double plan, TDice &dice) const {
    if (person_.group != kOffice)
      return 930 + dice.Between(0, 14); // 15:30 to 15:44
    // Flexible time: about the plan, and the pause on top when the stay is long enough for one.
    const int stay = static_cast<int>(plan * 24 * kMinutesPerHour + 0.5) + dice.Between(-10, 25);
    const bool pause = stay > static_cast<int>(kFirstPauseAfter * 24 * kMinutesPerHour + 0.5);
    return arrival + stay + (pause ? 30 : 0);
  }

  TPunch &Punch(Day day, int minute, int64_t probe, TDice &dice) {
    const double second = minute * 60.0 + dice.Below(60);
    punches_.push_back({day + second / rtl::SecsPerDay, person_.gid, tid_, probe, 0, 0, {}});
    return punches_.back();
  }

  // A fund entry: terminal 0, the fund's probe, the amount as the time of day.
  void Fund(Day day, int64_t fund, double amount) {
    punches_.push_back({day + amount, person_.gid, 0, fund - kFundProbeOffset, 0, 0, {}});
  }

  const TPersonDef &person_;
  std::vector<TPunch> &punches_;
  int64_t tid_;        // the terminal the person passes
  int64_t supervisor_; // the user who enters and strikes out the person's punches
};

// Sick leaves: in every month two persons fall ill for three to seven working days.
std::set<std::pair<int64_t, Day>> SickDays(const TCalendar &calendar, Day first, Day last) {
  std::vector<int64_t> active;
  for (const TPersonDef &p : kPersons)
    if (p.group != kDeleted)
      active.push_back(p.gid);
  std::set<std::pair<int64_t, Day>> sick;
  for (Day month = first; month <= last; month = FirstOfNextMonth(month)) {
    TDice dice(0, static_cast<uint64_t>(month));
    for (int spell = 0; spell < 2; ++spell) {
      const int64_t gid = active[dice.Below(static_cast<int>(active.size()))];
      Day day = month + dice.Below(FirstOfNextMonth(month) - month);
      for (int left = dice.Between(3, 7); left > 0; ++day)
        if (calendar.IsWorkingDay(day)) {
          sick.insert({gid, day});
          --left;
        }
    }
  }
  return sick;
}

// Some of the office and the workshop are in today.
bool PresentToday(const TPersonDef &person) {
  return (person.group == kOffice || person.group == kWorkshop) && person.gid % 4 == 1;
}

std::vector<TPunch> Punches(const TCalendar &calendar, Day first, Day today) {
  const std::set<std::pair<int64_t, Day>> sick = SickDays(calendar, first, today - 1);
  std::vector<TPunch> punches;
  for (const TPersonDef &person : kPersons) {
    if (person.group == kDeleted)
      continue;
    TPersonPunches writer(person, punches);
    for (Day day = first; day < today; ++day) {
      const bool isSick = sick.contains({person.gid, day});
      if (person.group == kProduction) {
        if (const int64_t shift = calendar.ShiftOf(day))
          writer.ShiftDay(day, shift, isSick);
      } else if (calendar.IsWorkingDay(day)) {
        writer.RegularDay(day, isSick);
      }
    }
    if (PresentToday(person))
      writer.ArrivedToday(today);
  }
  // The terminals deliver the punches in time order.
  std::sort(punches.begin(), punches.end(), [](const TPunch &a, const TPunch &b) {
    return std::tie(a.dt, a.gid, a.tid, a.so) < std::tie(b.dt, b.gid, b.tid, b.so);
  });
  return punches;
}

std::vector<Record> PunchRecords(const std::vector<TPunch> &punches) {
  std::vector<Record> records;
  for (const TPunch &p : punches)
    records.push_back({{"DT", p.dt},
                       {"GID", p.gid},
                       {"TID", p.tid},
                       {"SO", p.so},
                       {"SP", p.sp},
                       {"REZ", p.rez},
                       {"REZI", 0},
                       {"POZNAMKA", p.note.empty() ? Value() : Value(p.note)}});
  return records;
}

// ---------------------------------------------------------------------------------------------
// The whole firm

struct TSummary {
  int groups = 0, persons = 0, users = 0, terminals = 0, funds = 0, holidays = 0, shiftDays = 0,
      punches = 0, fundEntries = 0;
  Day first = 0, today = 0;
};

TSummary FillDemoData(db::TIBTransaction &transaction, Day today, const std::stop_token &stop) {
  const Day first = static_cast<Day>(rtl::IncMonth(FirstOfMonth(today), -3));
  const TCalendar calendar(first, today);
  const std::vector<TPunch> punches = Punches(calendar, first, today);
  auto insert = [&transaction, &stop](std::string_view table, const std::vector<Record> &records,
                                      const TGeneratedKey &key = {}) {
    return Insert(transaction, table, records, stop, key);
  };
  TSummary summary;
  summary.first = first;
  summary.today = today;
  summary.groups = insert("GROUPS", Groups());
  summary.persons = insert("PERSON", Persons());
  summary.users = insert("SHAD", Users(first), {"LGNUM", "SHAD_GEN"});
  insert("CRPERM", Rights(), {"PKEY", "CRPERM_GID"});
  summary.terminals = insert("TLD", Terminals());
  insert("TSONDY", Probes());
  summary.funds = insert("FONDYRES", Funds());
  insert("FONDYCROSS", FundTriggers());
  summary.holidays = insert("SVIATKY", HolidayDays(calendar));
  insert("DFWDS", PlanDays());
  insert("CRKOL", PlanAssignments());
  insert("TINI", Parameters(), {"PKEY", "GEN_INI"});
  insert("TSMENA", Shifts());
  summary.shiftDays = insert("TCALENDAR", ShiftCalendar(calendar, first, today));
  insert("SHIFTPRIOR", ShiftPriorities(), {"PKEY", "GEN_SHIFTPRIOR"});
  insert("PRESCAS2", OvertimeTransfers(first));
  // The office's balances are carried over automatically once PrevodPrescasu is switched on.
  insert("AUTOSALDO", {{{"PSID", kOffice}, {"GID", -1}}}, {"PKEY", "GEN_AUTOSALDO_ID"});
  insert("REGISTER", PunchRecords(punches), {"PKEY", "REGISTER_GEN"});
  summary.fundEntries = static_cast<int>(
      std::count_if(punches.begin(), punches.end(), [](const TPunch &p) { return p.tid == 0; }));
  summary.punches = static_cast<int>(punches.size()) - summary.fundEntries;
  return summary;
}

// ---------------------------------------------------------------------------------------------
// The command

const char *const kProgram = "ravkdemodb";
const char *const kUsage =
    "usage: ravkdemodb [--schema FILE] [--today YYYY-MM-DD] [--force] [DATABASE]\n";

class EUsage : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TOptions {
  std::filesystem::path schema;
  std::filesystem::path database = "var/demo.fdb";
  Day today = 0;
  bool force = false;
  bool help = false;
};

Day ParseDate(const std::string &text) {
  int year = 0, month = 0, day = 0;
  char rest = 0;
  rtl::TDateTime date;
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3 ||
      !rtl::TryEncodeDate(year, month, day, date))
    throw EUsage("--today wants a date as YYYY-MM-DD, not \"" + text + "\"");
  return static_cast<Day>(date);
}

TOptions ParseArguments(const std::vector<std::string> &args,
                        const std::filesystem::path &programFolder, const rtl::Clock &clock) {
  TOptions options;
  options.schema = programFolder / "schema.sql";
  std::string today;
  bool databaseGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    auto value = [&]() -> const std::string & {
      if (i + 1 == args.size())
        throw EUsage(arg + " wants a value");
      return args[++i];
    };
    if (arg == "--schema")
      options.schema = value();
    else if (arg == "--today")
      today = value();
    else if (arg == "--force")
      options.force = true;
    else if (arg == "--help" || arg == "-h")
      options.help = true;
    else if (arg.starts_with("-") || databaseGiven)
      throw EUsage("unexpected argument \"" + arg + "\"");
    else {
      options.database = arg;
      databaseGiven = true;
    }
  }
  options.today = today.empty() ? static_cast<Day>(rtl::Trunc(clock())) : ParseDate(today);
  return options;
}

// The database while it is built, beside its final place. A failed build removes it, so nothing
// half-filled is left and a database it was to replace stays as it was.
class TPartialFile {
public:
  explicit TPartialFile(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::remove(path_);
  }
  ~TPartialFile() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove(path_, ignored);
  }
  TPartialFile(const TPartialFile &) = delete;
  TPartialFile &operator=(const TPartialFile &) = delete;

  const std::filesystem::path &Path() const { return path_; }

  void MoveTo(const std::filesystem::path &target) {
    std::filesystem::rename(path_, target);
    path_.clear();
  }

private:
  std::filesystem::path path_;
};

std::string ReadSchema(const std::filesystem::path &file) {
  std::string text;
  for (const std::string &line : rtl::LoadTextLines(file))
    text.append(line).append("\n");
  return text;
}

TSummary Build(const TOptions &options, const std::stop_token &stop) {
  const std::string schema = ReadSchema(options.schema);
  const std::filesystem::path target = std::filesystem::absolute(options.database);
  std::filesystem::create_directories(target.parent_path());
  TPartialFile partial(target.string() + ".part");
  TSummary summary;
  {
    db::TIBDatabase database;
    // Made after the database and gone before it: a stop cancels what runs on the connection.
    const std::stop_callback cancel(stop, [&database] { database.Cancel(); });
    database.DatabaseName = partial.Path().string();
    database.UserName = "SYSDBA";
    database.Password = "masterkey";
    ThrowIfStopped(stop);
    database.CreateDatabase();
    db::TIBTransaction transaction(database);
    db::RunScript(transaction, schema, stop);
    summary = FillDemoData(transaction, options.today, stop);
    transaction.Commit();
  }
  ThrowIfStopped(stop);
  partial.MoveTo(target);
  return summary;
}

std::string Describe(const TSummary &s) {
  return rtl::Format("%d groups, %d persons, %d users, %d terminals, %d funds, %d holidays, "
                     "%d shift days, %d punches and %d fund entries from %s to %s",
                     {s.groups, s.persons, s.users, s.terminals, s.funds, s.holidays, s.shiftDays,
                      s.punches, s.fundEntries, rtl::DateToStr(s.first), rtl::DateToStr(s.today)});
}

} // namespace

int RunDemoDb(const std::vector<std::string> &args, const std::filesystem::path &programFolder,
              const rtl::Clock &clock, std::ostream &out, std::ostream &err, std::stop_token stop) {
  TOptions options;
  try {
    options = ParseArguments(args, programFolder, clock);
  } catch (const EUsage &e) {
    err << kProgram << ": " << e.what() << '\n' << kUsage;
    return 1;
  }
  if (options.help) {
    out << kUsage;
    return 0;
  }
  if (std::filesystem::exists(options.database) && !options.force) {
    err << kProgram << ": " << options.database.string()
        << " already exists; give --force to replace it\n";
    return 2;
  }
  try {
    const TSummary summary = Build(options, stop);
    out << kProgram << ": wrote " << options.database.string() << ": " << Describe(summary) << '\n';
    return 0;
  } catch (const std::exception &e) {
    // Whatever the stop made fail (a cancelled statement, a statement not begun), it was the stop.
    if (Stopped(stop)) {
      err << kProgram << ": interrupted; " << options.database.string() << " was not written\n";
      return 1;
    }
    err << kProgram << ": " << e.what() << '\n';
    if (const std::string advice = db::LockFolderAdvice(e); !advice.empty())
      err << advice << '\n';
    return 1;
  }
}

} // namespace demodata
