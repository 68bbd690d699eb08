// What the type built-ins compute beyond a value's kind: the "{n}"
// placeholder formatter shared by string() and string_ext, the validity of a
// typed reference, the parse of a reference's text form, and the class name
// that instanceof reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KVObjectBase;

// Replaces each "{0}", "{1}", ... (up to the number of arguments) with the
// argument's text. With escape, "{{" and "}}" become single braces where no
// placeholder matches. Placeholders beyond the arguments stay as they are,
// and an index has at most four digits. No arguments: the format unchanged.
std::string String_FormatPlaceholders(std::string_view format, const std::vector<std::string_view>& args,
                                      bool escape);

// Whether a reference of the type code may hold the index: assets need a
// name, containers must exist, instance ids must be -4 or 100000 and up,
// engine tables need the index below their size (negatives pass); other types
// are always valid.
bool Ref_IsValid(int32_t typeCode, int32_t index);
// The size of an engine table above this layer (vertex buffers and formats),
// given by the layer that owns it: the number every valid index of that
// reference type is below. Null (or an answer of 0) means an empty table.
using RefTableSizeHook = int32_t (*)(int32_t typeCode);
void Ref_SetTableSizeHook(RefTableSizeHook hook);

// Reads "ref <type> <index or asset name>". False when the text is no
// reference; otherwise the type code and the index (the parsed or looked-up
// index when it is valid, else -4 for instances and -1 for other types).
bool Handle_Parse(const char* text, int32_t* typeCode, int32_t* index);

// The class that instanceof names for an object: "instance", "accessor",
// "function", "weakref", or for a struct its prototype's (else its own) class
// name, less a "bsl_Script_" prefix, with anonymous struct literals named
// "struct". Null for the object kinds that have no such name.
const char* Type_InstanceOfName(const KVObjectBase* object);
