#include "runtime/rollback_checks.h"

namespace {
RollbackManagedChecks s_checks;
}  // namespace

RollbackManagedChecks& Rollback_ManagedChecks() { return s_checks; }
void Rollback_ResetManagedChecks() { s_checks = RollbackManagedChecks{}; }
