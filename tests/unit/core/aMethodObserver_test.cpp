/*
 * Tests the observer list TMultiNotifyEvent and the message broadcaster TStartApplication. An
 * observer is a method bound to an object, and the list signals the newest observer first.
 * Attaching the same pair twice, or detaching one that was never attached, raises EAssertionFailed
 * and leaves the list as it was. SendMessage stores what it was given and then signals the
 * broadcaster's own OnChange list. The four global broadcasters exist only between
 * CreateBroadcasters and FreeBroadcasters.
 */
#include "core/aMethodObserver.h"

#include <gtest/gtest.h>

#include <string>

#include "core/aMsgCentral.h"
#include "platform/rtl/exceptions.h"

namespace core {
namespace {

// Observers that write what they saw into a shared log.
struct Listener : rtl::TObject {
  // log is held by reference, so the string must outlive the listener.
  Listener(std::string name, std::string &log) : name(std::move(name)), log(log) {}
  // Writes + for a sender and - for none, to show what Signal passed on.
  void Seen(rtl::TObject *sender) { log += name + (sender == nullptr ? "-" : "+"); }
  void Other(rtl::TObject *) { log += name + "*"; }
  std::string name;
  std::string &log;
};

rtl::TNotifyEvent Seen(Listener &l) { return rtl::NotifyEvent<&Listener::Seen>(&l); }

TEST(TMultiNotifyEvent, SignalsTheNewestObserverFirst) {
  std::string log;
  Listener a("A", log), b("B", log), c("C", log);
  TMultiNotifyEvent event;
  event.Attach(Seen(a));
  event.Attach(Seen(b));
  event.Attach(Seen(c));
  event.Signal(&a);
  EXPECT_EQ(log, "C+B+A+");

  log.clear();
  event.Detach(Seen(b));
  event.Signal(nullptr);
  EXPECT_EQ(log, "C-A-");

  log.clear();
  event.DetachAll();
  event.Signal(&a);
  EXPECT_EQ(log, "");
}

// The pair of method and object makes an observer: Seen on b and Other on a both count apart from
// Seen on a.
TEST(TMultiNotifyEvent, AnObserverIsItsMethodAndItsObject) {
  std::string log;
  Listener a("A", log), b("B", log);
  TMultiNotifyEvent event;
  event.Attach(Seen(a));
  event.Attach(Seen(b));                                // same method, other object
  event.Attach(rtl::NotifyEvent<&Listener::Other>(&a)); // same object, other method
  EXPECT_EQ(event.Count(), 3);
  try {
    event.Attach(Seen(a));
    FAIL();
  } catch (const rtl::EAssertionFailed &e) {
    EXPECT_STREQ(e.what(),
                 "This observer was already attached to this event (aMethodObserver.pas, line 53)");
  }
  EXPECT_EQ(event.Count(), 3);
  event.Signal(&a);
  EXPECT_EQ(log, "A*B+A+");
}

TEST(TMultiNotifyEvent, DetachingAStrangerFails) {
  std::string log;
  Listener a("A", log), b("B", log);
  TMultiNotifyEvent event;
  event.Attach(Seen(a));
  try {
    event.Detach(Seen(b));
    FAIL();
  } catch (const rtl::EAssertionFailed &e) {
    EXPECT_STREQ(e.what(),
                 "The observer was not attached to this event (aMethodObserver.pas, line 108)");
  }
  EXPECT_EQ(event.Count(), 1);
}

struct Window : rtl::TForm {
  std::string Caption() const override { return "Docházka"; }
};

// The OnChange observer gets the broadcaster itself as sender, not the object that sent the
// message. Form holds a caption only when that object is a TForm.
TEST(TStartApplication, StoresTheMessageAndSignalsItself) {
  std::string log;
  Listener watcher("W", log);
  TStartApplication broadcaster;
  rtl::TObject *seenSender = nullptr;
  struct Recorder : rtl::TObject {
    rtl::TObject **seen;
    void Seen(rtl::TObject *sender) { *seen = sender; }
  } recorder;
  recorder.seen = &seenSender;
  broadcaster.OnChange().Attach(rtl::NotifyEvent<&Recorder::Seen>(&recorder));

  Window window;
  broadcaster.SendMessage(&window, TMessageKind::mWarning, "pozor");
  EXPECT_EQ(seenSender, &broadcaster);
  EXPECT_EQ(broadcaster.Sender, &window);
  EXPECT_EQ(broadcaster.Kind, TMessageKind::mWarning);
  EXPECT_EQ(broadcaster.Msg, "pozor");
  EXPECT_EQ(broadcaster.Form, "Docházka");
  EXPECT_EQ(broadcaster.ClassNameOfMe, "Window");

  // A sender that is no form leaves Form empty but still gives its class name.
  broadcaster.SendMessage(&watcher, TMessageKind::mTune, "50 %");
  EXPECT_EQ(broadcaster.Form, "");
  EXPECT_EQ(broadcaster.ClassNameOfMe, "Listener");

  broadcaster.SendMessage(nullptr, TMessageKind::mError, "chyba");
  EXPECT_EQ(broadcaster.Sender, nullptr);
  EXPECT_EQ(broadcaster.Form, "");
  EXPECT_EQ(broadcaster.ClassNameOfMe, "");
}

// After creation the four globals are distinct objects, and after FreeBroadcasters they are null
// again.
TEST(TStartApplication, FourBroadcastersLiveBetweenStartAndEnd) {
  CreateBroadcasters();
  TStartApplication *all[] = {jStartApplication, jRunningApplication, jHer, jReadWrite};
  for (auto *b : all)
    ASSERT_NE(b, nullptr);
  EXPECT_NE(jStartApplication, jRunningApplication);
  EXPECT_NE(jHer, jReadWrite);
  FreeBroadcasters();
  EXPECT_EQ(jStartApplication, nullptr);
  EXPECT_EQ(jReadWrite, nullptr);
}

} // namespace
} // namespace core
