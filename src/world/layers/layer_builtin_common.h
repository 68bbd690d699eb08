// What every layer built-in family shares: the room it acts on, the layer
// argument (name, id or reference), the argument-count check, and the
// create, destroy, exists and find-by-name forms of the element families.
// Only the layer built-in files include this.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/builtin_args.h"
#include "runtime/rvalue.h"
#include "world/layers/layers.h"

class CRoom;

namespace LayerBuiltin {

CRoom* TargetRoom();
bool IsCurrent(const CRoom* room);
// A layer by name (any letter case), id or layer reference; null when none.
CLayer* LayerArg(CRoom* room, RValue* args, int n);
// Raises `text` when the count is not `count`.
bool Count(int argc, int count, const char* text);
// Raises "<name>() - wrong number of arguments" when the count is not `count`.
bool CountNamed(int argc, int count, const char* name);

// A value wrapped into [0, n): unchanged when n <= 0 or already inside.
inline float WrapFloat(float value, float n)
{
    if (n <= 0.0f || (value >= 0.0f && value < n)) return value;
    return std::fmod(std::fmod(value, n) + n, n);
}

// An element of exactly this kind word (a pending removal never matches).
template <class T>
T* FindKind(CRoom* room, int32_t id, uint32_t kind)
{
    CLayerElement* e = Layer_FindElement(room, id);
    return e != nullptr && e->kind == kind ? static_cast<T*>(e) : nullptr;
}

// Gives a new element its id, files it in the layer and, in the running
// room, its run-time part. Returns the id.
int32_t AddElement(CRoom* room, CLayer* layer, CLayerElement* element);
// The destroy form: removed at once in a room that is not running, marked
// for removal after the frame stage in the running room. Any kind.
void DestroyElement(CRoom* room, int32_t id);
// The exists form: 1 when the layer's first element with that id has the
// kind (its whole kind word).
bool LayerHoldsKind(const CLayer* layer, int32_t id, uint32_t kind);
// The get-id form: the first element of the layer whose name equals the text
// in any letter case; its id when it has the kind, else -1.
int32_t FindNamedOfKind(const CLayer* layer, const char* name, uint32_t kind);
bool SameNameAnyCase(const std::string& a, const char* b);

}  // namespace LayerBuiltin

// The registration blocks of the families, called by Function_Layer_Init in
// the table's fixed order.
void LayerBackground_Register();
void LayerSprite_Register();
void LayerTilemap_RegisterCreateAndWrite();
void Tileset_RegisterBuiltins();
void LayerTilemap_RegisterReaders();
void LayerTilemap_RegisterMasksAndWords();
void LayerTile_Register();
void LayerSequence_Register();
void LayerParticle_Register();
void LayerText_Register();
