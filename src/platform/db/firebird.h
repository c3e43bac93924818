// The Firebird client interface as the database layer uses it. Included by the layer's sources
// only, so that no other part of the program sees the C client header.
#pragma once

#include <ibase.h>

#include <mutex>

namespace db {

// Raises EIBInterBaseError with the interpreted message when the status vector holds an error.
void Check(const ISC_STATUS *status);

struct TIBDatabase::Handle {
  isc_db_handle db = 0;
  // Cancel reads `db` from another thread; the connection's thread changes it under this lock.
  std::mutex guard;
  void Set(isc_db_handle handle) {
    const std::lock_guard lock(guard);
    db = handle;
  }
};

struct TIBTransaction::Handle {
  isc_tr_handle tr = 0;
};

} // namespace db
