/*
 * Runs the attendance page. The top frame's selectors pick a person and a month, CompDoch
 * evaluates that month into the data module's shared tables and copies them into the grid, and
 * PrepareExport turns the last successful evaluation into a spreadsheet download. The module's
 * fEvaluated records which person, year and month the tables hold, and the export refuses when
 * that person is not the session's.
 */
#include "web/uDochazka.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/ProgramKind.h"
#include "platform/log/log.h"
#include "platform/rtl/diacritics.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatdatetime.h"
#include "platform/web/session.h"
#include "web/aExport.h"
#include "web/iwRelated.h"

namespace web {

namespace {

// ravk's progress lines of an evaluation.
void Progress(const char *step) {
  // Only ravk logs these steps; other program kinds evaluate silently.
  if (core::ProgramKind() == core::TProgramKind::ravk)
    si::LogMessage(step);
}

} // namespace

std::string VyhodTecky(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', '_');
  return out;
}

// Diacritics and dots are removed from the whole stem, including the person's entry text, before
// the extension is added, so the dot of ".xlsx" survives.
std::string ExportFileName(const std::string &Gids, rtl::TDateTime now) {
  const std::string name =
      rtl::RemoveCzechDiacritics(Gids + rtl::FormatDateTime("ddd_mm_yyyy", now) + "_");
  return VyhodTecky(name) + ".xlsx";
}

TiwDochazka::TiwDochazka()
    : iw::TIWAppForm("iwDochazka"), iwLeft1(*this),
      lbPersonal(*this, "lbPersonal", "Docházka pro:"), iwInfo(*this, "iwInfo"),
      topFrame(*this, *Dmd().fCal, *Dmd().fGroup, Dmd().fNow()),
      JenPrichodOdchod(*this, "JenPrichodOdchod", "Jen příchod odchod", false),
      JenVysledky(*this, "JenVysledky", "Jen výsledky", true), iwGR(*this, "iwGR", 1, 16),
      iwError(*this, "iwError") {
  Title = "Docházka";
  lbPersonal.Font.Color = "navy";
  iwError.Font.Color = "maroon";
  iwGR.Font = {"#000000", 10, false};
  iwError.Editable = false;
  iwError.Visible = false;
  // A year change is handled as a group change: the persons are listed anew with none selected, so
  // a person must be chosen again before the next evaluation or export.
  OnEvent("iwRok", [this] { topFrame.iwGroupsChange(); });
  OnEvent("iwGroups", [this] { topFrame.iwGroupsChange(); });
  OnEvent("iwPerson", [this] { topFrameiwPersonChange(); });
  OnEvent("iwLeft", [this] { topFrameiwLeftClick(); });
  OnEvent("iwRight", [this] { topFrameiwRightClick(); });
  OnEvent("bSTart", [this] { topFramebSTartClick(); });
  OnEvent("bExcel", [this] { topFramebExcelClick(); });
}

std::string TiwDochazka::RenderBody() const {
  return RenderControls(R"(<div class="iw-titlebar">{{{lbPersonal}}} {{{iwInfo}}}</div>
<div class="iw-row">)" + topFrame.Render() +
                        R"(</div>
<div class="iw-row">{{{JenPrichodOdchod}}} {{{JenVysledky}}}</div>
<div class="iw-row">{{{iwGR}}}{{{iwError}}}</div>)");
}

// The label takes the entry's text before the lookup, so a failed lookup still leaves that name
// shown.
void TiwDochazka::SetGid() {
  const iw::TIWComboItem &entry = topFrame.iwPerson.Selected();
  const int gid = entry.Number;
  lbPersonal.Caption = entry.Text;
  Tdmd &module = Dmd();
  if (!module.fGroup->O().Locate("gid", {int64_t{gid}}))
    throw rtl::Exception(rtl::Format("Nelze nalezt osobu gid: %d", {gid}));
  // The session takes the gid only after the lookup succeeds; a failed lookup keeps the previous
  // one.
  UserSession().SetGid(gid);
  UserSession().SetGids(entry.Text);
}

void TiwDochazka::CompDoch() {
  try {
    Tdmd &module = Dmd();
    // The tables are about to change; until this evaluation succeeds they belong to no one.
    module.fEvaluated.reset();
    if (core::ProgramKind() == core::TProgramKind::ravk)
      si::LogMessage("CompDoch");
    fWorkDay = module.fWorkDay.get();
    iwGR.Visible = true;
    iwError.Visible = false;
    SetGid();
    Progress("SetGid OK");
    fYear = static_cast<uint16_t>(topFrame.iwRok.Selected().Number);
    fMonth = static_cast<uint16_t>(topFrame.iwMesic.Selected().Number);
    rtl::TDateTime start = 0, end = 0;
    Vrat_Zac_Kon_Mes(fYear, fMonth, start, end);
    Progress("Vrat_Zac_Kon_Mes OK");
    const auto started = std::chrono::steady_clock::now();
    Progress("fWorkDay and fShift assigned");
    memtable::TkbmMemTable &kTb = module.kTb;
    // kTb is shared by the module; clearing its filter and master link and emptying it keeps rows
    // of an earlier evaluation out of this one, even when a missing evaluator stops it below.
    kTb.SetFiltered(false);
    kTb.SetMasterSource(nullptr);
    kTb.EmptyTable();
    Progress("UserSessions.dmd.ktb init correctly");
    if (!fWorkDay)
      throw rtl::Exception("Neni prirazena trida fWorkDay ");
    Progress("fWorkDay assigned");
    fShift = module.fShift.get();
    if (!fShift)
      throw rtl::Exception("Neni prirazena trida fShift");
    Progress("fShift assigned");
    const int gid = UserSession().Gid();
    // Shift groups go to the shift evaluator, bounded by the group's MaxDoba; others go to the
    // month evaluator with -1 and a fresh line.
    if (module.fGroup->Smeny()) {
      fShift->Prepare(gid, start, end, module.fGroup->MaxDoba());
    } else {
      engine::rLine line;
      fWorkDay->InsertEvents(start, end, gid, -1, line);
    }
    // Only the evaluation itself is timed; 1234 ms shows as "1234 ms".
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    iwInfo.Caption = rtl::Format("%d %s", {static_cast<int64_t>(elapsed.count()), "ms"});
    // The check boxes go to the session before the grid copy, so the grid follows their state at
    // this evaluation.
    UserSession().f_jen_vysledky = JenVysledky.Checked;
    UserSession().f_jen_prichod_odchod = JenPrichodOdchod.Checked;
    CopyAttendGrid(iwGR);
    Progress("CopyAttendGrid OK");
    // Set only after every step succeeded, so any exception above leaves fEvaluated empty and the
    // export refuses.
    module.fEvaluated = Tdmd::TEvaluated{gid, fYear, fMonth};
  } catch (const std::exception &e) {
    // Each std::exception raised above lands here, including SetGid's and the evaluators'; the
    // page swaps the grid for the message instead of passing the exception on.
    iwGR.Visible = false;
    iwError.Lines = {e.what()};
    iwError.Visible = true;
  }
}

void TiwDochazka::PrepareExport() {
  try {
    SetGid();
  } catch (const rtl::EStringListError &e) {
    // No person is selected (a change of year or group left none): nothing to export.
    throw iw::ERefused(e.what());
  }
  Tdmd &module = Dmd();
  // The module's tables are shared by every session: export only this person's evaluation, and
  // label it with the month that was evaluated, not the one the selector shows now.
  const std::optional<Tdmd::TEvaluated> &done = module.fEvaluated;
  if (!done || done->Gid != UserSession().Gid())
    throw iw::ERefused("Nejprve vyhodnoťte zvolenou osobu (Start)");
  const iw::TIWComboBox &months = topFrame.iwMesic;
  // The month's text is found by the evaluated month's number among the selector's items; at()
  // throws for an index outside them.
  const std::string month = months.Items.at(months.IndexOfNumber(done->Month)).Text;
  {
    TXlsExport exporter(module.XLS());
    exporter.Bazen = &module.fGroup->O();
    exporter.kTb = &module.kTb;
    // The box is read now, not from the session, so the export follows its current state.
    exporter.Filtered = JenVysledky.Checked;
    exporter.DatumS = rtl::Format("%s %d", {month, done->Year});
    exporter.kVysledky = &module.kVysledky;
    exporter.kVysFond = &module.kVysFon;
    if (module.fGroup->Smeny()) {
      exporter.kSmeny = &module.kSmeny;
      exporter.xExportShift(TExportType::eOs);
    } else {
      exporter.xExport(TExportType::eOs);
    }
    fxStream = module.XLS().Save();
  }
  iw::TSession::Current().SendDownload(
      {fxStream, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       ExportFileName(UserSession().Gids(), module.fNow())});
}

void TiwDochazka::topFrameiwPersonChange() {
  topFrame.iwPersonChange();
  CompDoch();
}

// At the ends of the listed years the arrows change nothing, and the same month is evaluated
// again.
void TiwDochazka::topFrameiwLeftClick() {
  topFrame.MonthBack();
  CompDoch();
}

void TiwDochazka::topFrameiwRightClick() {
  topFrame.MonthForward();
  CompDoch();
}

} // namespace web
