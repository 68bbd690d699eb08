#include "graphics/vertex/vertex_format_builtins.h"

#include "data/arrays/array_functions.h"
#include "graphics/vertex/vertex_format.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"

namespace {

// An add of the family: the built-in's own messages when no format is under
// construction or all 32 elements are used.
void AddElement(const char* name, uint32_t type, uint32_t usage)
{
    switch (VertexFormat_Add(type, usage)) {
    case VERTEX_ADD_NOT_STARTED: Error_Raise("%s(): haven't started a new format.", name); return;
    case VERTEX_ADD_TOO_MANY: Error_Raise("%s(): Too many elements", name); return;
    case VERTEX_ADD_OK: return;
    }
}

BUILTIN(F_VertexFormatBegin)
{
    RValue_SetReal(result, -1.0);
    if (argc != 0) {
        Error_Raise("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin())
        Error_Raise("vertex_format_begin(): Can't start a new format, still creating another one.");
}

BUILTIN(F_VertexFormatAddPosition) { AddElement("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION); }
BUILTIN(F_VertexFormatAddPosition3d)
{
    AddElement("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}
BUILTIN(F_VertexFormatAddColour) { AddElement("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR); }
BUILTIN(F_VertexFormatAddNormal) { AddElement("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL); }
BUILTIN(F_VertexFormatAddTexcoord)
{
    AddElement("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

BUILTIN(F_VertexFormatAddCustom)
{
    const int32_t type = KVGI32(args, 0);
    int32_t usage = KVGI32(args, 1);
    if (type < 1 || type > 6) {
        Error_Raise("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > static_cast<int32_t>(VERTEX_USAGE_LAST)) {
        Error_Raise("vertex_format_add_custom(): illegal usage");
        return;
    }
    if (usage == VERTEX_USAGE_BLENDWEIGHT || usage == VERTEX_USAGE_BLENDINDICES) usage = VERTEX_USAGE_TEXCOORD;
    AddElement("vertex_format_add_custom", static_cast<uint32_t>(type), static_cast<uint32_t>(usage));
}

BUILTIN(F_VertexFormatEnd)
{
    const int32_t id = VertexFormat_End();
    if (id < 0) {
        Error_Raise("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    RValue_SetRefValue(result, REFTYPE_VERTEX_FORMAT, id);
}

BUILTIN(F_VertexFormatDelete) { VertexFormat_Delete(KVGU32(args, 0)); }

BUILTIN(F_VertexFormatExists) { RValue_SetBool(result, VertexFormat_Find(KVGU32(args, 0)) != nullptr); }

BUILTIN(F_VertexFormatGetInfo)
{
    const int32_t id = Arg_GetRefValidated(args, 0, REFTYPE_VERTEX_FORMAT, nullptr, true, false);
    const VertexFormat* format = VertexFormat_Find(static_cast<uint32_t>(id));
    if (format == nullptr) return;
    KVObjectBase* info = Struct_CreatePlain(result);
    Struct_SetReal(info, "stride", format->stride, 0);
    Struct_SetReal(info, "num_elements", format->elementCount, 0);
    RValue elements;
    RValue_InitUndefined(&elements);
    RValueArray* array = Array_NewValue(&elements, format->elementCount);
    for (int32_t i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& e = format->elements[static_cast<size_t>(i)];
        KVObjectBase* element = Struct_CreatePlain(Array_ElementAt(array, i));
        Struct_SetReal(element, "usage", e.usage, 0);
        Struct_SetReal(element, "type", e.type, 0);
        Struct_SetReal(element, "size", VertexFormat_ElementSize(e.type), 0);
        Struct_SetReal(element, "offset", e.offset, 0);
    }
    Struct_SetValue(info, "elements", &elements, 0);
    RValue_Release(&elements);
}

}  // namespace

void Function_VertexFormat_Init()
{
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, true);
    Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, true);
    Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0, true);
    Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, true);
    Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, true);
    Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, true);
    Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, true);
    Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, true);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, true);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, true);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, true);
    Function_Add("vertex_format_exists", F_VertexFormatExists, 1, true);
    Function_Add("vertex_format_get_info", F_VertexFormatGetInfo, 1, true);
}
