#include "data/containers/builtins/ds_text_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"

namespace {
void NotAvailable() { Error_Raise("%s: the text form of data structures is not available yet", Builtin_CurrentName()); }
}  // namespace

void F_DsMapSecureSave(RValue*, CInstance*, CInstance*, int, RValue*) { NotAvailable(); }
void F_DsMapSecureLoad(RValue*, CInstance*, CInstance*, int, RValue*) { NotAvailable(); }
void F_DsMapSecureLoadBuffer(RValue*, CInstance*, CInstance*, int, RValue*) { NotAvailable(); }
void F_DsMapSecureSaveBuffer(RValue*, CInstance*, CInstance*, int, RValue*) { NotAvailable(); }
