/*
 * Loads the settings of morvex.ini into TIniPar fields and keeps the fields and the file in step.
 * The constructor opens the file in the given folder, and loadParams reads every key once. Some
 * keys are read directly and some through the Get... methods, which read the file again and, for
 * several keys, also store what they read. Setters that keep a field write the key first and
 * update the field after. The defaults used both at creation and by the Get... methods sit in one
 * table at the top, so both paths give the same value for a missing key.
 */
#include "core/aIniFile.h"

#include "platform/rtl/numtext.h"

namespace core {

namespace {

// Joined to the folder given to the constructor; the name has no path, so the file sits directly
// in that folder.
constexpr std::string_view IniName = "morvex.ini";

// The defaults that both creation and the Get... methods use.
constexpr std::string_view SupportLoginDefault = "E";
// GetSupportLogin compares the SPLOGIN value with this text exactly; any other value, including
// the default, leaves the support login off.
constexpr std::string_view SupportLoginName = "PRENTOVAK3";
// Used both when StravenkyPath is filled at creation and by every later GetDigestName call.
constexpr std::string_view DigestNameDefault = "Stravenky.csv";
constexpr double SmenyMaxDefault = 2.0 / 3.0; // 16 hours
// No update server is built in: an installation that has one names it in the file.
constexpr std::string_view UpdateInfoURLDefault = "http://localhost/mirest/update/pelvoyUpdate.INF";
constexpr int KreditPlatnostDnuDefault = 7;
constexpr int KreditStartovaciDefault = 2;
constexpr double KreditCZKDefault = 10;
// Also the fallback of StrToFloat2, so any EUR text that cannot be read gives 0.5 rather than 0.
constexpr double KreditEURDefault = 0.5;
// A held password equal to this text counts as no password, whether it came from the default or
// was written.
constexpr std::string_view NoPassword = "none";

} // namespace

// Tries the text as it stands, then once more with one separator swapped. Where the regional
// decimal separator is a comma, "2.5" fails first, becomes "2,5" and gives 2.5. "1/2" has neither
// separator and goes straight to 0.5.
double StrToFloat2(std::string_view text) {
  long double value = 0;
  if (rtl::TryStrToFloat(text, value))
    return static_cast<double>(value);
  // A string_view cannot be edited, so the swap works on a copy.
  std::string other(text);
  // Only the first separator is swapped, and a comma is looked for only when there is no point; a
  // text with both keeps its comma.
  if (const auto point = other.find('.'); point != std::string::npos)
    other[point] = ',';
  else if (const auto comma = other.find(','); comma != std::string::npos)
    other[comma] = '.';
  else
    return KreditEURDefault;
  // A second failure also gives the EUR default, not 0.
  return rtl::TryStrToFloat(other, value) ? static_cast<double>(value) : KreditEURDefault;
}

// The file object is built in the initialiser list, so it exists when the body calls loadParams.
TIniPar::TIniPar(const std::filesystem::path &folder)
    : fIniFile(std::make_unique<ini::TIniFile>(folder / IniName)) {
  loadParams();
}

// Each field takes the file's value or the default given here. Keys that have a Get... method are
// read through it, so the key and its default live in one place, and the field is set as a side
// effect.
void TIniPar::loadParams() {
  ini::TIniFile &ini = *fIniFile;
  fAutomatInterval = ini.ReadTime("OPTIONS", "AutomatInterval", 1.0 / 48); // 30 minutes
  fAutomat = ini.ReadBool("OPTIONS", "Automat", false);
  fNews = ini.ReadBool("OPTION", "News", false);
  fIntegrityCheck = ini.ReadBool("OPTIONS", "IntegrityCheck", false);
  fOkMessages = ini.ReadBool("OPTIONS", "OkMessages", false);
  fFinalSumShow = ini.ReadBool("OPTIONS", "FINALSUMSHOW", true);
  fFinalSumColor = ini.ReadInteger("OPTIONS", "FINALSUMCOLOR", 0xF0CAA6);
  fStahovatkoPath = ini.ReadString("COMFORT", "STAHOVATKO", "\\\\127.0.0.1:1087\\BIN");
  // Called for its side effect of setting fSupportLogin; the return value is not needed here.
  GetSupportLogin();
  // GetDigestName is const and stores nothing, so its result is assigned here.
  fStravenkyPath = GetDigestName();
  GetVaVe();
  fCip2Hw = ini.ReadBool("COMFORT", "CIP2HW", true);
  GetLogSql();
  GetSmenyMax();
  fRecalcNPP = ini.ReadBool("COMFORT", "RecalcNPP", false);
  fCustomPrint = ini.ReadBool("PRINT", "CUSTOM", false);
  fCustomFolder = ini.ReadString("PRINT", "CUSTOMFOLDER", "cupr");
  fCustomFilter =
      ini.ReadString("PRINT", "CustomFilter",
                     "(bUcet=1) or (bUcet=2) or (bUcet=5) or (bUcet=6) or (PrazdnyDen>0)");
  fUsePrintFilter = ini.ReadBool("PRINT", "UsePrintFilter", true);
  GetUpdateInfoURL();
  GetKreditAktivni();
  GetKreditPlatnostDnu();
  GetKreditStartovaci();
  // Half a euro has always been written "1/2", which only StrToFloat2 reads.
  fKreditEUR = StrToFloat2(ini.ReadString("SPRCHY", "EUR", "1/2"));
  GetKreditCZK();
  // SPRCHY ZAKMITY is left to GetKreditZakmity: its value was never kept at creation.
  fMaxPocetDat = ini.ReadInteger("EEPZAPIS", "MAXPOCETDAT", 2024);
  fReadAll = ini.ReadBool("EEZAPIS", "ReadAllEEprom", false);
  fFormServer = ini.ReadBool("MODE", "FORMSERVER", false);
  fProduction = ini.ReadBool("MODE", "PRODUCTION", false);
  // A missing key leaves the password as none, which GetUsePassword treats as no password.
  fFbPassword = ini.ReadString("CTIDBF", "PASSWORD", NoPassword);
  fEnableTestTimer = ini.ReadBool("COMFORT", "TESTTIMER", false);
  fTimerInterval = ini.ReadInteger("COMFORT", "TimerInterval", 10);
  fDownloaderQeb = ini.ReadString("COMFORT", "DownloaderQeb", "downloader.qeb");
  fItVariCsv = ini.ReadString("VARI", "Csv", "none");
  fItVariDovolenaIndex = ini.ReadInteger("VARI", "DovolenaIdx", 21);
  fItVariParagrafIndex = ini.ReadInteger("VARI", "ParagrafIdx", 22);
  fSonda06 = ini.ReadString("TLD", "Sonda06", "Tlacitko 1");
  fSonda16 = ini.ReadString("TLD", "Sonda16", "Tlacitko 2");
  fSonda07 = ini.ReadString("TLD", "Sonda07", "Vstup BLOKACE");
  fSonda17 = ini.ReadString("TLD", "Sonda17", "Vstup OK");
  fSonda01 = ini.ReadString("TLD", "Sonda01", "Dveře otevřeny");
  fSonda02 = ini.ReadString("TLD", "Sonda02", "Dveře neotevřeny");
  fSonda03 = ini.ReadString("TLD", "Sonda03", "Dveře po čas. limitu");
  fSonda04 = ini.ReadString("TLD", "Sonda04", "Dveře vyraženy");
  fSonda05 = ini.ReadString("TLD", "Sonda05", "Předepiš tlačítko");
  // Inputs without a description of their own are shown by their key.
  const auto unnamed = [&ini](const char *key) { return ini.ReadString("TLD", key, key); };
  // A missing Sonda11 key thus reads as the text Sonda11.
  fSonda11 = unnamed("Sonda11");
  fSonda12 = unnamed("Sonda12");
  fSonda13 = unnamed("Sonda13");
  fSonda14 = unnamed("Sonda14");
  fSonda15 = unnamed("Sonda15");
  fRemChip = ini.ReadBool("COMFORT", "REMCHIP", false);
  fPulRates = ini.ReadBool("COMFORT", "PulRates", false);
  fRurediriXls = ini.ReadBool("COMFORT", "RurEdiriXls", false);
  fVuzuve = ini.ReadBool("COMFORT", "Vuzuve", false);
  fmsSqlEnabled = ini.ReadBool("MSSQL", "Enabled", false);
  fmsSqllogin = ini.ReadString("MSSQL", "Login", "sa");
  fmsSqlPassword = ini.ReadString("MSSQL", "Password", "qelvo.47195");
  fmsSqlServer = ini.ReadString("MSSQL", "Server", "127.0.0.1");
  fmsSqlDatabase = ini.ReadString("MSSQL", "Database", "okbase2");
}

bool TIniPar::GetSupportLogin() {
  // True only on an exact match: the name in another letter case gives false, and so does the
  // default.
  fSupportLogin =
      fIniFile->ReadString("COMFORT", "SPLOGIN", SupportLoginDefault) == SupportLoginName;
  return fSupportLogin;
}

// Read on every call; no field keeps it.
bool TIniPar::GetAlesZapis() const { return fIniFile->ReadBool("OPTIONS", "ALESZAPIS", false); }

std::string TIniPar::GetMaskChip() const {
  return fIniFile->ReadString("OPTIONS", "MASKCHIP", "FF-%s*FF");
}

std::string TIniPar::GetDefaultDir() const {
  // The held fDefaultDir is the fallback, so before SetDefaultDir a missing INITDIR key gives an
  // empty string.
  return fIniFile->ReadString("IO", "INITDIR", fDefaultDir);
}

std::string TIniPar::GetDigestName() const {
  return fIniFile->ReadString("IO", "STRAVENKY", DigestNameDefault);
}

// Not stored: fCenaStravenky is set only by SetDigestPrice.
int TIniPar::GetDigestPrice() const {
  return fIniFile->ReadInteger("OPTIONS", "CENASTRAVENKY", 20);
}

// The assignment is the return value, so the caller gets exactly what was stored.
bool TIniPar::GetVaVe() { return fVaVe = fIniFile->ReadBool("MODE", "CEWEPLAN", false); }

bool TIniPar::GetLogSql() { return fLogSql = fIniFile->ReadBool("MODE", "LOGSQL", false); }

double TIniPar::GetSmenyMax() {
  // The value is a fraction of a day, as the default 2/3 = 16 hours shows; 0.5 would be 12 hours.
  return fSmenyMax = fIniFile->ReadFloat("OPTIONS", "SMENYMAX", SmenyMaxDefault);
}

std::string TIniPar::GetUpdateInfoURL() {
  return fUpdateInfoURL = fIniFile->ReadString("COMFORT", "UpdateInfoURL", UpdateInfoURLDefault);
}

bool TIniPar::GetKreditAktivni() {
  return fKreditAktivni = fIniFile->ReadBool("SPRCHY", "ACTIVE", false);
}

int TIniPar::GetKreditPlatnostDnu() {
  return fKreditPlatnostDnu =
             fIniFile->ReadInteger("SPRCHY", "PLATNOST_DNU", KreditPlatnostDnuDefault);
}

int TIniPar::GetKreditStartovaci() {
  return fKreditStartovaci =
             fIniFile->ReadInteger("SPRCHY", "NSPRCHOVANI", KreditStartovaciDefault);
}

double TIniPar::GetKreditCZK() {
  return fKreditCZK = fIniFile->ReadFloat("SPRCHY", "CZK", KreditCZKDefault);
}

double TIniPar::GetKreditEUR() {
  // Overwrites the value that loadParams got through StrToFloat2, so after this call the field
  // holds ReadFloat's reading of the text.
  return fKreditEUR = fIniFile->ReadFloat("SPRCHY", "EUR", KreditEURDefault);
}

rtl::TDateTime TIniPar::GetKreditZakmity() {
  // In days: 30/86400 is about 0.000347.
  return fKreditZakmity = fIniFile->ReadTime("SPRCHY", "ZAKMITY", 30.0 / 86400); // 30 seconds
}

// Uses the held password only, so a password written to the file after creation is not seen until
// a new object is created.
bool TIniPar::GetUsePassword() const { return fFbPassword != NoPassword; }

void TIniPar::SetRemChip(bool Value) {
  fIniFile->WriteBool("COMFORT", "REMCHIP", Value);
  fRemChip = Value;
}

void TIniPar::SetDownloader(const std::string &Value) {
  fIniFile->WriteString("COMFORT", "DownloaderQeb", Value);
  fDownloaderQeb = Value;
}

void TIniPar::SetPassword(const std::string &Value) {
  fIniFile->WriteString("CTIDBF", "PASSWORD", Value);
  fFbPassword = Value;
}

void TIniPar::SetCustomFolder(const std::string &Value) {
  fIniFile->WriteString("PRINT", "CUSTOMFOLDER", Value);
  fCustomFolder = Value;
}

void TIniPar::SetCustomPrint(bool Value) {
  fIniFile->WriteBool("PRINT", "CUSTOM", Value);
  fCustomPrint = Value;
}

void TIniPar::SetAutomat(bool Value) {
  fIniFile->WriteBool("OPTIONS", "AUTOMAT", Value);
  fAutomat = Value;
}

void TIniPar::setAutomatInterval(rtl::TDateTime Value) {
  fIniFile->WriteTime("OPTIONS", "AutomatInterval", Value);
  fAutomatInterval = Value;
}

void TIniPar::setIntegrityCheck(bool Value) {
  fIniFile->WriteBool("OPTIONS", "IntegrityCheck", Value);
  fIntegrityCheck = Value;
}

void TIniPar::setNews(bool Value) {
  fIniFile->WriteBool("OPTIONS", "NOVINKY", Value);
  fNews = Value;
}

void TIniPar::SetOkMessages(bool Value) {
  fIniFile->WriteBool("OPTIONS", "OKMESSAGES", Value);
  fOkMessages = Value;
}

void TIniPar::SetFinalSumColor(int Value) {
  fIniFile->WriteInteger("OPTIONS", "FINALSUMCOLOR", Value);
  fFinalSumColor = Value;
}

void TIniPar::SetFinalSumShow(bool Value) {
  fIniFile->WriteBool("OPTIONS", "FINALSUMSHOW", Value);
  fFinalSumShow = Value;
}

void TIniPar::SetStahovatkoPath(const std::string &Value) {
  fIniFile->WriteString("COMFORT", "STAHOVATKO", Value);
}

void TIniPar::SetTestTimer(bool Value) {
  fIniFile->WriteBool("COMFORT", "TESTTIMER", Value);
  fEnableTestTimer = Value;
}

void TIniPar::SetTimInterval(int Value) {
  fIniFile->WriteInteger("COMFORT", "TimerInterval", Value);
  fTimerInterval = Value;
}

void TIniPar::SetDefaultDir(const std::string &Value) {
  fIniFile->WriteString("IO", "INITDIR", Value);
  // The new folder becomes the fallback of GetDefaultDir as well as the stored INITDIR value.
  fDefaultDir = Value;
}

void TIniPar::SetDigestName(const std::string &Value) {
  fIniFile->WriteString("IO", "STRAVENKY", Value);
  // Updates StravenkyPath, the field that loadParams filled from GetDigestName.
  fStravenkyPath = Value;
}

void TIniPar::SetDigestPrice(int Value) {
  fIniFile->WriteInteger("OPTIONS", "CenaStravenky", Value);
  // Until this runs, CenaStravenky stays 0.
  fCenaStravenky = Value;
}

void TIniPar::SetSmenyMax(double Value) {
  // In days, the same unit as SmenyMaxDefault.
  fIniFile->WriteFloat("OPTIONS", "SMENYMAX", Value);
  fSmenyMax = Value;
}

void TIniPar::SetKreditAktivni(bool Value) {
  fIniFile->WriteBool("SPRCHY", "ACTIVE", Value);
  fKreditAktivni = Value;
}

void TIniPar::SetKreditPlatnostDnu(int Value) {
  fIniFile->WriteInteger("SPRCHY", "PLATNOST_DNU", Value);
  fKreditPlatnostDnu = Value;
}

void TIniPar::SetKreditStartovaci(int Value) {
  fIniFile->WriteInteger("SPRCHY", "NSPRCHOVANI", Value);
  fKreditStartovaci = Value;
}

void TIniPar::SetKreditCZK(double Value) {
  fIniFile->WriteFloat("SPRCHY", "CZK", Value);
  fKreditCZK = Value;
}

void TIniPar::SetKreditEur(double Value) {
  fIniFile->WriteFloat("SPRCHY", "EUR", Value);
  fKreditEUR = Value;
}

void TIniPar::SetKreditZakmity(rtl::TDateTime Value) {
  // After this, KreditZakmity holds a value even if GetKreditZakmity never ran.
  fIniFile->WriteTime("SPRCHY", "ZAKMITY", Value);
  fKreditZakmity = Value;
}

void TIniPar::SetUsePassword(bool) {}

void TIniPar::SaveParams() {}

} // namespace core
