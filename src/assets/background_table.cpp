#include "assets/background_table.h"

#include <cstring>

namespace {

struct BackgroundTable {
    std::vector<char*> names;
    std::vector<CBackground*> objects;
};

BackgroundTable& Table()
{
    static BackgroundTable table;
    return table;
}

char* CopyName(const char* name)
{
    if (name == nullptr) return nullptr;
    size_t n = std::strlen(name) + 1;
    char* copy = new char[n];
    std::memcpy(copy, name, n);
    return copy;
}

bool InRange(int32_t index) { return index >= 0 && index < static_cast<int32_t>(Table().objects.size()); }

}  // namespace

void Background_Delete(CBackground* background) { delete background; }

int32_t Background_Add(const char* name, CBackground* background)
{
    BackgroundTable& t = Table();
    t.names.push_back(CopyName(name));
    t.objects.push_back(background);
    return static_cast<int32_t>(t.objects.size()) - 1;
}

CBackground* Background_Lookup(int32_t index)
{
    return InRange(index) ? Table().objects[static_cast<size_t>(index)] : nullptr;
}

bool Background_Exists(int32_t index) { return Background_Lookup(index) != nullptr; }

int32_t Background_Find(const char* name)
{
    if (name == nullptr) return -1;
    BackgroundTable& t = Table();
    for (size_t i = 0; i < t.objects.size(); ++i)
        if (t.objects[i] && t.names[i] && std::strcmp(t.names[i], name) == 0) return static_cast<int32_t>(i);
    return -1;
}

const char* Background_GetName(int32_t index)
{
    return InRange(index) ? Table().names[static_cast<size_t>(index)] : nullptr;
}

bool Background_Remove(int32_t index)
{
    if (!Background_Exists(index)) return false;
    BackgroundTable& t = Table();
    auto i = static_cast<size_t>(index);
    Background_Delete(t.objects[i]);
    t.objects[i] = nullptr;
    delete[] t.names[i];
    t.names[i] = nullptr;
    return true;
}

void Background_ListIndexes(std::vector<int32_t>* indexes)
{
    BackgroundTable& t = Table();
    for (size_t i = 0; i < t.objects.size(); ++i)
        if (t.objects[i]) indexes->push_back(static_cast<int32_t>(i));
}

void Background_Clear()
{
    BackgroundTable& t = Table();
    for (CBackground* object : t.objects) Background_Delete(object);
    for (char* name : t.names) delete[] name;
    t.objects = {};
    t.names = {};
}

void Background_FreeAll()
{
    for (CBackground* object : Table().objects)
        if (object != nullptr) object->FreeTexture();
    Background_Clear();
}

int32_t Background_Count() { return static_cast<int32_t>(Table().objects.size()); }

void Tileset_InitTextures()
{
    for (CBackground* object : Table().objects) {
        if (object == nullptr) continue;
        object->InitTexture();
        object->InitTileData();
    }
}

CameraRecord* Camera_InitDefaults(CameraRecord* camera)
{
    std::memset(static_cast<void*>(camera), 0, sizeof *camera);
    for (float* matrix : {camera->projMat, camera->viewMat, camera->viewProjMat, camera->invProjMat,
                          camera->invViewMat, camera->invViewProjMat})
        for (int i = 0; i < 4; ++i) matrix[i * 5] = 1.0f;
    camera->target = -1;
    camera->id = -1;
    RValue_InitReal(&camera->beginScript, -1.0);
    RValue_InitReal(&camera->endScript, -1.0);
    RValue_InitReal(&camera->updateScript, -1.0);
    camera->is2D = true;
    return camera;
}

Subsystem BackgroundTable_Subsystem() { return {.name = "backgrounds", .free = &Background_FreeAll}; }
