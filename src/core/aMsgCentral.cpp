/*
 * Owns the four process-wide broadcasters: CreateBroadcasters builds them into Owned and points
 * each global at one, and FreeBroadcasters undoes this. SendMessage overwrites the stored message
 * and then notifies the observers, which read it back from the broadcaster.
 */
#include "core/aMsgCentral.h"

#include <array>
#include <memory>

namespace core {

TStartApplication *jStartApplication = nullptr;
TStartApplication *jRunningApplication = nullptr;
TStartApplication *jHer = nullptr;
TStartApplication *jReadWrite = nullptr;

namespace {

const std::array<TStartApplication **, 4> Broadcasters = {&jStartApplication, &jRunningApplication,
                                                          &jHer, &jReadWrite};
std::array<std::unique_ptr<TStartApplication>, 4> Owned;

} // namespace

void TStartApplication::SendMessage(rtl::TObject *Sender, TMessageKind mKind,
                                    const std::string &msg) {
  this->Sender = Sender;
  Kind = mKind;
  Msg = msg;
  // Cleared first so that a caption or class name from an earlier sender does not remain when this
  // sender is null or not a window.
  Form.clear();
  ClassNameOfMe.clear();
  if (const auto *form = dynamic_cast<const rtl::TForm *>(Sender))
    Form = form->Caption();
  if (Sender != nullptr)
    ClassNameOfMe = Sender->ClassName();
  fOnChange.Signal(this);
}

void CreateBroadcasters() {
  for (size_t i = 0; i < Broadcasters.size(); ++i) {
    Owned[i] = std::make_unique<TStartApplication>();
    *Broadcasters[i] = Owned[i].get();
  }
}

void FreeBroadcasters() {
  // Each global is nulled before its object is freed, so it never points at a destroyed
  // broadcaster.
  for (size_t i = 0; i < Broadcasters.size(); ++i) {
    *Broadcasters[i] = nullptr;
    Owned[i].reset();
  }
}

} // namespace core
