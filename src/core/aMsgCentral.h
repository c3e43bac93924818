// Message broadcasters: a broadcaster keeps the last message sent to it and signals its observers.
// Four of them live for the whole run of a program; the engine sends its warnings and errors to
// jStartApplication and its progress to jRunningApplication.
#pragma once

#include <string>

#include "core/aMethodObserver.h"

namespace core {

enum class TMessageKind { mError, mWarning, mOK, mHint, mClearWindow, mStartOK, mTune, mCRLF };

class TStartApplication : public rtl::TObject {
public:
  TMultiNotifyEvent &OnChange() { return fOnChange; }

  // Stores the message, the sender's window caption (when the sender is a window) and its class
  // name (when there is a sender), then signals OnChange with this broadcaster as the sender.
  void SendMessage(rtl::TObject *Sender, TMessageKind mKind, const std::string &msg);

  rtl::TObject *Sender = nullptr;
  TMessageKind Kind = TMessageKind::mError;
  std::string Msg;
  std::string Form;
  std::string ClassNameOfMe;

private:
  TMultiNotifyEvent fOnChange;
};

// The process-wide broadcasters; null before CreateBroadcasters and after FreeBroadcasters.
extern TStartApplication *jStartApplication;
extern TStartApplication *jRunningApplication;
extern TStartApplication *jHer;
extern TStartApplication *jReadWrite;

// Module start-up and shut-down: creates, or frees, the four in the order declared above.
void CreateBroadcasters();
void FreeBroadcasters();

} // namespace core
