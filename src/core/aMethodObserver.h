// Multicast events: an event holds a list of observers, callbacks bound to an object, and signals
// them all, the most recently attached first.
#pragma once

#include <vector>

#include "platform/rtl/object.h"

namespace core {

class TMultiEvent : public rtl::TObject {
public:
  // Raises EAssertionFailed "This observer was already attached to this event" when an observer
  // with the same code and object is attached already.
  void Attach(const rtl::TMethod &Observer);
  // Raises EAssertionFailed "The observer was not attached to this event" when it is not.
  void Detach(const rtl::TMethod &Observer);
  void DetachAll();
  // Calls SignalObserver for every observer, from the last attached to the first.
  void Signal();

  int Count() const { return static_cast<int>(FObservers.size()); }

protected:
  // How one observer is called; the base class calls nothing.
  virtual void SignalObserver(const rtl::TMethod &Observer);

private:
  int FindObserver(const rtl::TMethod &Observer) const;
  rtl::TMethod GetObserver(int i) const { return FObservers[i]; }

  std::vector<rtl::TMethod> FObservers;
};

// A multicast event whose observers are notify callbacks; each gets the sender of Signal.
class TMultiNotifyEvent : public TMultiEvent {
public:
  void Attach(rtl::TNotifyEvent Observer) { TMultiEvent::Attach(Observer.Method()); }
  void Detach(rtl::TNotifyEvent Observer) { TMultiEvent::Detach(Observer.Method()); }
  void Signal(rtl::TObject *Sender);

protected:
  void SignalObserver(const rtl::TMethod &Observer) override;

private:
  rtl::TObject *FSender = nullptr;
};

} // namespace core
