// The persons under the NPP150 rule (table NPP150): for them the monthly results show the NPP150
// rows. The month evaluator asks GetAutoSaldo with the person.
#pragma once

#include "engine/AssignmentList.h"

namespace engine {

// GetAutoSaldo takes a person (GID); false for everyone while the table is empty.
class TNPP150 : public TAssignmentList {
public:
  TNPP150();
};

} // namespace engine
