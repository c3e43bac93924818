// The program kind, set once at start and read wherever the two programs differ.
#include "core/ProgramKind.h"

#include <atomic>

namespace core {

namespace {

std::atomic<TProgramKind> kind{TProgramKind::ravk};

} // namespace

TProgramKind ProgramKind() { return kind.load(std::memory_order_relaxed); }

void SetProgramKind(TProgramKind value) { kind.store(value, std::memory_order_relaxed); }

} // namespace core
