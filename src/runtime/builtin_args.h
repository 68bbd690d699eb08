// Readers of built-in arguments. A built-in receives its arguments as a
// contiguous array of values and reads argument n (0-based) through the reader
// of the C type it wants. A wrong kind is raised with the running built-in's
// name and the argument's number; when the raise returns (errors suppressed)
// the reader returns its neutral value.
//
// Messages of the form "<name> argument <k> ..." count arguments from 1;
// those of the form "<name> :: argument <k> ..." count from 0.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

struct BuiltinFunctionRow;
struct RValueArray;
class CInstance;
class KVObjectBase;

// The row's name, or "Unknown Function" for no row.
const char* Builtin_CurrentName(const BuiltinFunctionRow* row);
// The running built-in's name, or "Unknown Function".
const char* Builtin_CurrentName();

// Numeric and text readers. A string counts as a number when it starts with a
// decimal digit (for KVGF also "-" and a digit).
bool KVGB(RValue* args, int n);
float KVGF(RValue* args, int n);
double KVGR(RValue* args, int n);
int32_t KVGI32(RValue* args, int n);
int64_t KVGI64(RValue* args, int n);
uint32_t KVGU32(RValue* args, int n);
// A string's own text, or the text form of any other value (kept until the
// nursery is reset at the end of the frame).
const char* KVGS(RValue* args, int n);

// An array's record (null for an array without one); with forWriting, an
// immutable array fails.
RValueArray* Arg_GetArray(RValue* args, int n, bool forWriting);
// A method value (the argument cell itself), or a function index turned into
// a method in a nursery cell; null when the argument is not callable.
RValue* Arg_GetCallable(RValue* args, int n, CInstance* self, CInstance* other);
// A struct (any object that is not an instance); null otherwise.
KVObjectBase* Arg_GetStruct(RValue* args, int n);
void* Arg_GetPointer(RValue* args, int n);
// A number or pointer as a 64-bit integer; -1 when it is neither.
int64_t Arg_GetPtrOrInt(RValue* args, int n);
// Any value as a pointer-sized integer (a string is read as base-16 text).
int64_t Arg_GetPtrValue(const RValue* value);

// The index of a typed reference of the given type code; a plain number is
// read as an index. With lenient, a wrong kind gives -1 without a report.
int32_t Arg_GetRef(RValue* args, int n, int32_t typeCode, bool lenient);
// Arg_GetRef, then (unless invalid indexes are accepted) a range check against
// limit and, with a table, a non-null entry. The index is returned either way.
int32_t Arg_GetRefIndex(RValue* args, int n, int32_t typeCode, int32_t limit, void* const* table, bool acceptInvalid,
                        bool lenient);
using RefValidator = bool (*)(int32_t index);
// Arg_GetRef, then (unless skipped or without validator) the validator must
// accept the index. The index is returned either way.
int32_t Arg_GetRefValidated(RValue* args, int n, int32_t typeCode, RefValidator validator, bool skipCheck,
                            bool lenient);

// Raises "<name>() must be called in an instance context" unless self is an
// instance; returns whether it is.
bool Builtin_RequireInstance(CInstance* self);
