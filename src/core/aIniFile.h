// The general settings of the attendance system, kept in morvex.ini in the settings folder. The
// keys are read once when the object is created; each Get... method reads its key from the file
// again, and each setter writes its key at once. Of all of them only RecalcNPP steers this
// program (the month evaluation); the rest keep the file's vocabulary whole for the other programs
// that share the file.
//
// FBPassword and msSqlPassword are secrets: never log or show them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ini/inifile.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/object.h"

namespace core {

// A number in the regional format; failing that, the same text with its first decimal point
// turned into a comma (or its first comma into a point). 0.5 when neither reads, so "1/2" - the
// way the file has always written half a euro - gives 0.5.
double StrToFloat2(std::string_view text);

class TIniPar : public rtl::TObject {
public:
  // Reads the keys of folder/morvex.ini. A missing file, key, or a value of the wrong form gives
  // the key's default; nothing here fails.
  explicit TIniPar(const std::filesystem::path &folder);

  // The settings as they stood in the file when the object was created, or as last set.
  bool OkMessages() const { return fOkMessages; }
  bool IntegrityCheck() const { return fIntegrityCheck; }
  bool News() const { return fNews; }
  bool Automat() const { return fAutomat; }
  rtl::TDateTime AutomatInterval() const { return fAutomatInterval; }
  bool FinalSumShow() const { return fFinalSumShow; }
  int FinalSumColor() const { return fFinalSumColor; }
  const std::string &StahovatkoPath() const { return fStahovatkoPath; }
  bool SupportLogin() const { return fSupportLogin; }
  const std::string &StravenkyPath() const { return fStravenkyPath; }
  int CenaStravenky() const { return fCenaStravenky; }
  bool VaVe() const { return fVaVe; }
  bool LogSql() const { return fLogSql; }
  bool Cip2Hw() const { return fCip2Hw; }
  double SmenyMax() const { return fSmenyMax; }
  bool CustomPrint() const { return fCustomPrint; }
  const std::string &CustomFolder() const { return fCustomFolder; }
  const std::string &CustomFilter() const { return fCustomFilter; }
  bool UsePrintFilter() const { return fUsePrintFilter; }
  const std::string &UpdateInfoUrl() const { return fUpdateInfoURL; }
  bool KreditAktivni() const { return fKreditAktivni; }
  int KreditPlatnostDnu() const { return fKreditPlatnostDnu; }
  int KreditStartovaci() const { return fKreditStartovaci; }
  double KreditEUR() const { return fKreditEUR; }
  double KreditCZK() const { return fKreditCZK; }
  // Not read at creation: 0 until GetKreditZakmity or SetKreditZakmity runs.
  rtl::TDateTime KreditZakmity() const { return fKreditZakmity; }
  // Empty until SetDefaultDir runs.
  const std::string &DefaultDir() const { return fDefaultDir; }
  int MaxPocetDat() const { return fMaxPocetDat; }
  bool FormServerActive() const { return fFormServer; }
  bool Production() const { return fProduction; }
  bool ReadAll() const { return fReadAll; }
  bool UsePassword() const { return GetUsePassword(); }
  const std::string &FBPassword() const { return fFbPassword; }
  bool EnableTestTimer() const { return fEnableTestTimer; }
  int TimerInterval() const { return fTimerInterval; }
  const std::string &DownloaderQeb() const { return fDownloaderQeb; }
  // Whether compensatory-leave registrations are recalculated by the month evaluation.
  bool RecalcNPP() const { return fRecalcNPP; }
  const std::string &ItVariCsv() const { return fItVariCsv; }
  int ItVariDovolenaIndex() const { return fItVariDovolenaIndex; }
  int ItVariParagrafIndex() const { return fItVariParagrafIndex; }
  const std::string &Sonda01() const { return fSonda01; }
  const std::string &Sonda02() const { return fSonda02; }
  const std::string &Sonda03() const { return fSonda03; }
  const std::string &Sonda04() const { return fSonda04; }
  const std::string &Sonda05() const { return fSonda05; }
  const std::string &Sonda06() const { return fSonda06; }
  const std::string &Sonda07() const { return fSonda07; }
  const std::string &Sonda11() const { return fSonda11; }
  const std::string &Sonda12() const { return fSonda12; }
  const std::string &Sonda13() const { return fSonda13; }
  const std::string &Sonda14() const { return fSonda14; }
  const std::string &Sonda15() const { return fSonda15; }
  const std::string &Sonda16() const { return fSonda16; }
  const std::string &Sonda17() const { return fSonda17; }
  bool RemChip() const { return fRemChip; }
  bool PulRates() const { return fPulRates; }
  bool RurediriXls() const { return fRurediriXls; }
  bool Vuzuve() const { return fVuzuve; }
  bool msSqlEnabled() const { return fmsSqlEnabled; }
  const std::string &msSqllogin() const { return fmsSqllogin; }
  const std::string &msSqlPassword() const { return fmsSqlPassword; }
  const std::string &msSqlServer() const { return fmsSqlServer; }
  const std::string &msSqlDatabase() const { return fmsSqlDatabase; }

  // Read the file again. Those named after a setting also keep the value read.
  bool GetSupportLogin();
  bool GetAlesZapis() const;
  std::string GetMaskChip() const;
  // The folder stored in the file, or the current DefaultDir when none is.
  std::string GetDefaultDir() const;
  std::string GetDigestName() const;
  int GetDigestPrice() const;
  bool GetVaVe();
  bool GetLogSql();
  double GetSmenyMax();
  std::string GetUpdateInfoURL();
  bool GetKreditAktivni();
  int GetKreditPlatnostDnu();
  int GetKreditStartovaci();
  // A plain number here: unlike at creation, "1/2" gives the default.
  double GetKreditCZK();
  double GetKreditEUR();
  rtl::TDateTime GetKreditZakmity();
  // Whether the database password is set, from the value held: no file access.
  bool GetUsePassword() const;

  // Each writes one key at once and then keeps the value. A file that cannot be written raises
  // ini::EIniFileException and leaves the setting as it was.
  void SetRemChip(bool Value);
  void SetDownloader(const std::string &Value);
  void SetPassword(const std::string &Value);
  void SetCustomFolder(const std::string &Value);
  void SetCustomPrint(bool Value);
  void SetAutomat(bool Value);
  void setAutomatInterval(rtl::TDateTime Value);
  void setIntegrityCheck(bool Value);
  // Written under a key other than the one read at creation, so a new object does not see it.
  void setNews(bool Value);
  void SetOkMessages(bool Value);
  void SetFinalSumColor(int Value);
  void SetFinalSumShow(bool Value);
  // Writes the file only: StahovatkoPath keeps the value read at creation.
  void SetStahovatkoPath(const std::string &Value);
  void SetTestTimer(bool Value);
  void SetTimInterval(int Value);
  void SetDefaultDir(const std::string &Value);
  void SetDigestName(const std::string &Value);
  void SetDigestPrice(int Value);
  void SetSmenyMax(double Value);
  void SetKreditAktivni(bool Value);
  void SetKreditPlatnostDnu(int Value);
  void SetKreditStartovaci(int Value);
  void SetKreditCZK(double Value);
  void SetKreditEur(double Value);
  void SetKreditZakmity(rtl::TDateTime Value);
  // UsePassword follows FBPassword; there is nothing of its own to set.
  void SetUsePassword(bool Value);

  // Every setter has already written its key, so there is nothing left to save.
  void SaveParams();

private:
  void loadParams();

  std::unique_ptr<ini::TIniFile> fIniFile;

  rtl::TDateTime fAutomatInterval = 0;
  bool fAutomat = false;
  bool fNews = false;
  bool fIntegrityCheck = false;
  bool fOkMessages = false;
  bool fFinalSumShow = false;
  int fFinalSumColor = 0;
  std::string fStahovatkoPath;
  bool fSupportLogin = false;
  std::string fStravenkyPath;
  int fCenaStravenky = 0;
  bool fVaVe = false;
  bool fCip2Hw = false;
  bool fLogSql = false;
  double fSmenyMax = 0;
  bool fRecalcNPP = false;
  bool fCustomPrint = false;
  std::string fCustomFolder;
  std::string fCustomFilter;
  bool fUsePrintFilter = false;
  std::string fUpdateInfoURL;
  bool fKreditAktivni = false;
  int fKreditPlatnostDnu = 0;
  int fKreditStartovaci = 0;
  double fKreditEUR = 0;
  double fKreditCZK = 0;
  rtl::TDateTime fKreditZakmity = 0;
  std::string fDefaultDir;
  int fMaxPocetDat = 0;
  bool fReadAll = false;
  bool fFormServer = false;
  bool fProduction = false;
  std::string fFbPassword;
  bool fEnableTestTimer = false;
  int fTimerInterval = 0;
  std::string fDownloaderQeb;
  std::string fItVariCsv;
  int fItVariDovolenaIndex = 0;
  int fItVariParagrafIndex = 0;
  std::string fSonda01, fSonda02, fSonda03, fSonda04, fSonda05, fSonda06, fSonda07;
  std::string fSonda11, fSonda12, fSonda13, fSonda14, fSonda15, fSonda16, fSonda17;
  bool fRemChip = false;
  bool fPulRates = false;
  bool fRurediriXls = false;
  bool fVuzuve = false;
  bool fmsSqlEnabled = false;
  std::string fmsSqllogin;
  std::string fmsSqlPassword;
  std::string fmsSqlServer;
  std::string fmsSqlDatabase;
};

} // namespace core
