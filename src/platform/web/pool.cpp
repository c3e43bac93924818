// The one-module pool: its bookkeeping is guarded by its own mutex, the module's work is not.
#include "platform/web/pool.h"

namespace iw {

TDataModulePool::TDataModulePool(std::chrono::milliseconds shutdownWait)
    : shutdownWait_(shutdownWait) {}

TDataModulePool::~TDataModulePool() {
  std::unique_lock lock(mutex_);
  returned_.wait_for(lock, shutdownWait_, [this] { return !lent_; });
}

void TDataModulePool::Activate() {
  std::lock_guard lock(mutex_);
  if (module_)
    throw EPoolError("The pool is already active");
  if (!OnCreateDataModule)
    throw EPoolError("The pool has no data-module factory");
  module_ = OnCreateDataModule();
  if (!module_)
    throw EPoolError("The data-module factory created no module");
}

bool TDataModulePool::Active() const {
  std::lock_guard lock(mutex_);
  return module_ != nullptr;
}

rtl::TObject *TDataModulePool::Lock() {
  std::lock_guard lock(mutex_);
  if (!module_ || lent_)
    throw EPoolBusy(NoAvailableObjects);
  lent_ = true;
  return module_.get();
}

void TDataModulePool::Unlock(rtl::TObject *module) {
  // Notified under the lock: the destructor, waiting for this, ends the pool and its condition
  // variable as soon as it sees the module back, which must not be while the notification runs.
  std::lock_guard lock(mutex_);
  if (!lent_ || module != module_.get())
    throw EPoolError("The object was not lent out by this pool");
  lent_ = false;
  returned_.notify_all();
}

} // namespace iw
