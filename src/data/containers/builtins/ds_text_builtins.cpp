#include "data/containers/builtins/ds_text_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"

namespace {
void NotAvailable() { Error_Raise("%s: the text form of data structures is not available yet", Builtin_CurrentName()); }
}  // namespace

BUILTIN(F_DsMapSecureSave) { NotAvailable(); }
BUILTIN(F_DsMapSecureLoad) { NotAvailable(); }
BUILTIN(F_DsMapSecureLoadBuffer) { NotAvailable(); }
BUILTIN(F_DsMapSecureSaveBuffer) { NotAvailable(); }
