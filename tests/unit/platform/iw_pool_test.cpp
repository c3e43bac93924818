// The data-module pool: one module, lent to one holder at a time without waiting, and the wait for
// it at shutdown.
#include "platform/web/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace iw {
namespace {

using namespace std::chrono_literals;

// A module that reports when it is freed.
class TModule : public rtl::TObject {
public:
  explicit TModule(std::function<void()> onFree) : onFree_(std::move(onFree)) {}
  // Each destruction bumps the test's counter, so `freed` counts how many times the pool freed a
  // module.
  ~TModule() override { onFree_(); }

private:
  std::function<void()> onFree_;
};

// Returns the message of the EPoolBusy that Lock throws, or "no error" when Lock succeeds; a
// module lent that way is never given back here.
std::string LockError(TDataModulePool &pool) {
  try {
    pool.Lock();
  } catch (const EPoolBusy &e) {
    return e.what();
  }
  return "no error";
}

TEST(DataModulePool, LendsItsOneModuleToOneHolderAtATime) {
  std::atomic<int> freed = 0;
  {
    TDataModulePool pool;
    pool.OnCreateDataModule = [&freed] { return std::make_unique<TModule>([&freed] { ++freed; }); };
    // An inactive pool refuses with the same message as a pool whose module is lent out.
    EXPECT_EQ(LockError(pool), "There are no available objects in the pool") << "not active yet";
    pool.Activate();

    rtl::TObject *module = pool.Lock();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LockError(pool), "There are no available objects in the pool");

    // An object the pool never lent is refused, just as a second Unlock of the same module is.
    rtl::TObject stranger;
    EXPECT_THROW(pool.Unlock(&stranger), EPoolError);
    pool.Unlock(module);
    EXPECT_THROW(pool.Unlock(module), EPoolError) << "given back twice";

    EXPECT_EQ(pool.Lock(), module) << "the same module, not a new one";
    pool.Unlock(module);
    // Unlock keeps the module for the next Lock instead of freeing it; it is freed once, when the
    // pool goes out of scope below.
    EXPECT_EQ(freed, 0);
  }
  EXPECT_EQ(freed, 1);
}

TEST(DataModulePool, ACreationFailureLeavesThePoolInactive) {
  TDataModulePool pool;
  pool.OnCreateDataModule = []() -> std::unique_ptr<rtl::TObject> {
    throw rtl::Exception("Nelze se pripojit k db.fdb [srv:down] ");
  };
  // The creator's exception passes out of Activate unchanged.
  EXPECT_THROW(pool.Activate(), rtl::Exception);
  EXPECT_FALSE(pool.Active());
  EXPECT_EQ(LockError(pool), "There are no available objects in the pool");
}

TEST(DataModulePool, ShutdownWaitsForTheModuleToBeGivenBack) {
  std::atomic<int> freed = 0;
  std::atomic<bool> returned = false;
  std::atomic<bool> freedAfterReturn = false;
  std::thread holder;
  {
    // The pool waits up to 5 s at shutdown; the holder gives the module back after about 100 ms,
    // well within that.
    TDataModulePool pool(5s);
    pool.OnCreateDataModule = [&] {
      return std::make_unique<TModule>([&] {
        ++freed;
        // True only if the destructor ran after the holder set `returned`, i.e. shutdown waited
        // for Unlock.
        freedAfterReturn = returned.load();
      });
    };
    pool.Activate();
    rtl::TObject *module = pool.Lock();
    holder = std::thread([&pool, &returned, module] {
      std::this_thread::sleep_for(100ms);
      returned = true;
      pool.Unlock(module);
    });
  }
  holder.join();
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(freedAfterReturn);
}

TEST(DataModulePool, ShutdownFreesAModuleNeverGivenBackAfterItsWait) {
  std::atomic<int> freed = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    TDataModulePool pool(200ms);
    pool.OnCreateDataModule = [&freed] { return std::make_unique<TModule>([&freed] { ++freed; }); };
    pool.Activate();
    // The lent module is never given back, so shutdown waits the full 200 ms and then frees it.
    pool.Lock();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(freed, 1);
}

} // namespace
} // namespace iw
