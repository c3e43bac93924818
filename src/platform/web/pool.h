// The data-module pool of the server: it holds exactly one data module, lends it to one session at
// a time and never makes a caller wait for it. The module is created when the pool is activated and
// freed when the pool ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"

namespace iw {

class EPoolError : public rtl::Exception {
  using Exception::Exception;
};

// The module is lent out (or the pool not yet active): an ordinary state of a pool of one module,
// which the server answers apart from the failures.
class EPoolBusy : public EPoolError {
  using EPoolError::EPoolError;
};

// What EPoolBusy says.
inline constexpr const char *NoAvailableObjects = "There are no available objects in the pool";

class TDataModulePool {
public:
  using TFactory = std::function<std::unique_ptr<rtl::TObject>()>;

  // `shutdownWait` is how long the destructor waits for a lent module to come back.
  explicit TDataModulePool(std::chrono::milliseconds shutdownWait = std::chrono::seconds(10));
  // Waits up to the shutdown wait for the module to be given back, then frees it all the same.
  ~TDataModulePool();
  TDataModulePool(const TDataModulePool &) = delete;
  TDataModulePool &operator=(const TDataModulePool &) = delete;

  // Creates the module. Set before Activate; called once, on the activating thread.
  TFactory OnCreateDataModule;

  // Creates the module at once. A failure of the factory propagates and leaves the pool inactive.
  // Raises EPoolError when the pool is already active or has no factory.
  void Activate();
  bool Active() const;

  // Lends the module. Never waits: while it is lent out, or before the pool is active, raises
  // EPoolBusy NoAvailableObjects.
  rtl::TObject *Lock();
  // Gives the module back. Raises EPoolError for anything but the module that is lent out.
  void Unlock(rtl::TObject *module);

private:
  const std::chrono::milliseconds shutdownWait_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::unique_ptr<rtl::TObject> module_;
  bool lent_ = false;
};

} // namespace iw
