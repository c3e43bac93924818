/*
 * Keeps each event's observers in a vector in the order they were attached. Signal walks the
 * vector from the end, so the latest observer runs first, and subclasses decide through
 * SignalObserver how each observer is called.
 */
#include "core/aMethodObserver.h"

#include "platform/rtl/exceptions.h"

namespace core {

void TMultiEvent::Attach(const rtl::TMethod &Observer) {
  const bool absent = FindObserver(Observer) < 0;
  rtl::Assert(absent, "This observer was already attached to this event", "aMethodObserver", 53);
  FObservers.push_back(Observer);
}

void TMultiEvent::Detach(const rtl::TMethod &Observer) {
  const int i = FindObserver(Observer);
  rtl::Assert(i >= 0, "The observer was not attached to this event", "aMethodObserver", 108);
  FObservers.erase(FObservers.begin() + i);
}

void TMultiEvent::DetachAll() { FObservers.clear(); }

// Walking downward means an observer that detaches itself during its call shifts only entries
// already visited, so no observer is skipped.
void TMultiEvent::Signal() {
  for (int i = Count() - 1; i >= 0; --i)
    SignalObserver(GetObserver(i));
}

void TMultiEvent::SignalObserver(const rtl::TMethod &) {}

int TMultiEvent::FindObserver(const rtl::TMethod &Observer) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (FObservers[i] == Observer)
      return i;
  return -1;
}

// The sender is kept in FSender because SignalObserver takes only the observer.
void TMultiNotifyEvent::Signal(rtl::TObject *Sender) {
  FSender = Sender;
  TMultiEvent::Signal();
}

void TMultiNotifyEvent::SignalObserver(const rtl::TMethod &Observer) {
  rtl::TNotifyEvent::FromMethod(Observer)(FSender);
}

} // namespace core
