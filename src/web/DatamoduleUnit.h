// The data module of the web application: the connection to the attendance database with its one
// transaction, the settings of vk.ini, and the two callbacks through which model and engine
// objects run selects and statements. The server holds exactly one for its whole life.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/InitUnit2.h"
#include "core/aCalTime.h"
#include "core/aGroup.h"
#include "core/aIniFile.h"
#include "core/aLogin.h"
#include "core/aShad.h"
#include "engine/aGround.h"
#include "engine/aTLD.h"
#include "engine/eFondy.h"
#include "platform/db/query.h"
#include "platform/memtable/memtable.h"
#include "platform/rtl/object.h"
#include "platform/xls/workbook.h"

namespace web {

class Tdmd : public rtl::TObject {
public:
  // Reads vk.ini in `folder` and opens the database. Any failure raises rtl::Exception
  // "Nelze se pripojit k <database> [srv:<reason>] ".
  explicit Tdmd(const std::filesystem::path &folder);
  // The module as the server starts it: created, then AfterStart. Any failure raises the same
  // "Nelze se pripojit k ..." message.
  static std::unique_ptr<Tdmd> Start(const std::filesystem::path &folder);

  // Where vk.ini and morvex.ini are.
  const std::filesystem::path &SettingsFolder() const { return fSettingsFolder; }
  ~Tdmd() override;

  // Runs the select in fTemp and reloads kmDataSet from it, structure and properties included;
  // the table's earlier content is gone even when the result is empty.
  void DoDataSet(rtl::TObject *Sender, const std::string &sql, memtable::TkbmMemTable &kmDataSet);
  // Both execute one statement through eq; errors reach the caller.
  void DoSql(rtl::TObject *Sender, const std::string &sql);
  void DoExecSql(rtl::TObject *Sender, const std::string &sql);
  // Commits the open transaction and starts it again, executes the statement with its parameters
  // and commits it retaining. True when it ran; a database error propagates and leaves the
  // transaction started, so the next eq commits it.
  bool eq(const std::string &sql, const std::vector<memtable::Value> &params = {});
  // Writes a user's new password; the password is a bound value, never part of the text.
  bool ZmenHeslo(int ALgNum, const std::string &APassword);
  // Opens the connection again when it was lost (the database server restarted, or the network
  // failed): the loaded tables and the objects built on them stay as they are. A lost connection
  // and its return are told to the server's operator. While the database cannot be reached it
  // raises rtl::Exception "Nelze se pripojit k <database> [srv:<reason>] ". One round trip to the
  // server when the connection stands.
  void CheckConnection();

  // Creates and wires the model and engine objects and loads their tables, in the order they
  // depend on each other. Database errors reach the caller.
  void AfterStart();
  // The first stage of AfterStart: the group model, the parameters, the users and the loads.
  void CreateDbRelated();

  // Loads the person pool and attaches the group model's persons table to it, with its indexes.
  void loadBazen();
  // Loads the probes with their terminals' names. A failure is told to the server's operator and
  // the start goes on with what kSondy held before.
  void kSo();
  // Loads the users and their rights into the login check and the users model.
  void ReloadSHAD();
  // The users model's callback after a user was added.
  void DoNewUser(rtl::TObject *Sender, const std::string &ANewUser);
  // Loads the active terminals and their probes into the terminal list.
  void ReloadBrany();
  // Loads the fund definitions.
  void NactiFondy();

  // Settings of vk.ini.
  bool AllowSaldoTransfer = false;
  bool ResetSaldo = false;
  bool EnaGroupPerson = false;
  int ComPort = 10;
  std::string PrintFilter;

  db::TIBDatabase fdb;
  db::TIBTransaction fTr{fdb};
  db::TIBQuery fTemp{fTr, "fTemp"};
  db::TIBQuery pQuery{fTr, "pQuery"};

  memtable::TkbmMemTable kBazen{"kBazen"};
  memtable::TkbmMemTable kTid{"kTid"};
  memtable::TkbmMemTable kSondy{"kSondy"};
  memtable::TkbmMemTable kfondy{"kfondy"};
  memtable::TkbmMemTable kShad{"kShad"};

  std::unique_ptr<core::TGroup> fGroup;
  std::unique_ptr<core::TPar> fDatPar;
  std::unique_ptr<core::TPar> fIniPar;
  std::unique_ptr<core::TCal> fCal;
  std::unique_ptr<core::TIniPar> fIniCom;
  // Rounding by group and probe; the evaluators reach it through their OnDynZao callback.
  std::unique_ptr<engine::TGround> fGround;
  std::unique_ptr<core::TLogin> fLogin;
  std::unique_ptr<core::TShad> fShad;
  std::unique_ptr<engine::TSearchTLD> fSearchTLD;
  std::unique_ptr<engine::TFondyDef> fFondyDef;
  // The workbook the attendance sheet export writes into and the download saves.
  std::unique_ptr<xls::Workbook> fXLS = std::make_unique<xls::Workbook>();
  xls::Workbook &XLS() { return *fXLS; }

private:
  std::filesystem::path fSettingsFolder;
  bool fConnectionLost = false;
};

} // namespace web
