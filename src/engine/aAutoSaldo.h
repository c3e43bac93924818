// The groups whose members carry their balance from month to month automatically (table
// AUTOSALDO). The month evaluator asks GetAutoSaldo with the person's group.
#pragma once

#include "engine/AssignmentList.h"

namespace engine {

// GetAutoSaldo takes a group (PSID). The group of all persons (1) and the deleted persons (3) are
// never offered as available, but count as assigned when the table names them.
class TAutoSaldo : public TAssignmentList {
public:
  TAutoSaldo();
};

} // namespace engine
