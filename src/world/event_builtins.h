// The script built-ins that run object events by hand, queue an
// asynchronous event, and read and set the running instance's alarms.
#pragma once

#include "runtime/builtin_signature.h"

void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformAsync(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_ExtensionExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetVersion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptions(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionNames(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalFree(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The rows are the misc module's (its registration lists them); the
// external rows only while the external-calls switch allows them.
