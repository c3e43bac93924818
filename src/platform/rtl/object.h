// The root object class and callbacks bound to an object.
//
// A TNotifyEvent is a method of one object that takes the sender. Two callbacks are the same
// callback when both their method and their object are the same, which is what the multicast
// events use to find an observer. Bind one with NotifyEvent<&TClass::Method>(object).
#pragma once

#include <string>

namespace rtl {

class TObject {
public:
  virtual ~TObject() = default;
  // The class name without its namespace, as "TGroup".
  std::string ClassName() const;
};

// A window of the program; a sender that is one is known by its caption.
class TForm : public TObject {
public:
  virtual std::string Caption() const = 0;
};

// The code and data of a callback bound to an object.
struct TMethod {
  void (*Code)() = nullptr;
  void *Data = nullptr;
  bool operator==(const TMethod &) const = default;
};

class TNotifyEvent {
public:
  TNotifyEvent() = default;

  explicit operator bool() const { return call_ != nullptr; }
  void operator()(TObject *sender) const { call_(data_, sender); }

  TMethod Method() const { return {reinterpret_cast<void (*)()>(call_), data_}; }
  static TNotifyEvent FromMethod(const TMethod &method) {
    return TNotifyEvent(reinterpret_cast<Call>(method.Code), method.Data);
  }

  template <auto Member, class T> friend TNotifyEvent NotifyEvent(T *object);

private:
  using Call = void (*)(void *, TObject *);
  TNotifyEvent(Call call, void *data) : call_(call), data_(data) {}

  Call call_ = nullptr;
  void *data_ = nullptr;
};

// The method Member of object as a notify callback. Each method has its own code pointer, so the
// callback is identified by the pair (method, object).
template <auto Member, class T> TNotifyEvent NotifyEvent(T *object) {
  return TNotifyEvent(
      [](void *data, TObject *sender) { (static_cast<T *>(data)->*Member)(sender); }, object);
}

} // namespace rtl
