#include "world/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/matrices.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/script_ref.h"
#include "runtime/script_table.h"
#include "runtime/value_stream.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {

constexpr int32_t kFirstInstanceId = 100000;
constexpr uint32_t kNotFollowable = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_BEING_DESTROYED;
constexpr float kDegreesToRadians = 0.017453292f;

int32_t s_defaultCameraId = -1;
CameraForgetHook s_forgetHook = nullptr;

// The inverse, or the matrix itself when it is singular.
void InverseOf(float* out, const float* m)
{
    std::memcpy(out, m, 16 * sizeof(float));
    Matrix_Inverse(out);
}

bool IsScriptValue(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr; }

// The instance a target names, or none when it names no live one.
CInstance* FollowedInstance(int32_t target)
{
    if (target < 0) return nullptr;
    if (target >= kFirstInstanceId) {
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance == nullptr || (instance->m_instFlags & kNotFollowable) != 0) return nullptr;
        return instance;
    }
    CObjectDef* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    for (CInstance* instance : object->m_instances)
        if ((instance->m_instFlags & kNotFollowable) == 0) return instance;
    return nullptr;
}

// One axis of following: the border pushes the view, a border of half the
// view or more centres the target.
float FollowAxis(float view, float size, float border, float target)
{
    if (2.0f * border >= size) return target - size / 2.0f;
    if (view > target - border) return target - border;
    if (target + border > view + size) return target + border - size;
    return view;
}

float KeepInRoom(float position, float size, bool haveRoom, int32_t roomSize)
{
    position = std::max(0.0f, position);
    if (haveRoom && size + position > static_cast<float>(roomSize)) position = static_cast<float>(roomSize) - size;
    return position;
}

float LimitSpeed(float from, float to, float speed)
{
    if (speed < 0.0f) return to;
    if (from > to && speed < from - to) return from - speed;
    if (from < to && speed < to - from) return from + speed;
    return to;
}

}  // namespace

// ---------------------------------------------------------------- proxy

Camera_GCProxy::Camera_GCProxy(CCamera* camera) : KVObjectBase(0, VALUE_UNSET), m_camera(camera)
{
    m_kind = OBJECT_KIND_CONTAINER;
    Register();
    GCObjectContainer_Add(this);
}

Camera_GCProxy::~Camera_GCProxy() = default;

bool Camera_GCProxy::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    if (m_camera != nullptr) {
        RValue_QueueForMark(&m_camera->beginScript);
        RValue_QueueForMark(&m_camera->endScript);
        RValue_QueueForMark(&m_camera->updateScript);
    }
    return true;
}

void Camera_GCProxy::Free(bool keepMap)
{
    FreeVariables(keepMap, nullptr);
    delete this;
}

void Camera_GCProxy::ThreadFree(bool keepMap, GCThreadRecord* record)
{
    FreeVariables(keepMap, record);
    delete this;
}

void Camera_GCProxy::Detach()
{
    m_camera = nullptr;
    GCObjectContainer_Remove(this);
}

bool Script_CheckReference(const RValue* value, const char* builtinName)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return true;
    case VALUE_OBJECT:
        if (value->obj != nullptr && value->obj->Kind() == OBJECT_KIND_METHOD) return true;
        if ((static_cast<uint64_t>(value->i64) >> 32) == static_cast<uint64_t>(REFTYPE_SCRIPT)) return true;
        break;
    case VALUE_REF:
        if (Ref_TypeCode(value) == REFTYPE_SCRIPT) return true;
        break;
    default: break;
    }
    Error_Raise("%s :: invalid script reference", builtinName);
    return false;
}

// ---------------------------------------------------------------- camera

CCamera::CCamera() { Camera_InitDefaults(this); }

CCamera::~CCamera() { ReleaseScripts(); }

void CCamera::ReleaseScripts()
{
    if (proxy != nullptr) {
        static_cast<Camera_GCProxy*>(proxy)->Detach();
        proxy = nullptr;
    }
    for (RValue* script : {&beginScript, &endScript, &updateScript}) {
        RValue_Release(script);
        RValue_InitUndefined(script);
    }
}

void CCamera::SetViewMat(const float* m)
{
    std::memcpy(viewMat, m, sizeof viewMat);
    InverseOf(invViewMat, viewMat);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    InverseOf(invViewProjMat, viewProjMat);
    UpdateIs2D();
}

void CCamera::SetProjMat(const float* m)
{
    std::memcpy(projMat, m, sizeof projMat);
    InverseOf(invProjMat, projMat);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    InverseOf(invViewProjMat, viewProjMat);
    UpdateIs2D();
}

void CCamera::UpdateIs2D()
{
    is2D = true;
    for (int i : {11, 4, 8, 1, 9, 2, 6})
        if (projMat[i] != 0.0f) is2D = false;
    if (viewMat[2] != 0.0f || viewMat[6] != 0.0f) is2D = false;
}

void CCamera::Build2DView(float cx, float cy)
{
    const float a = -angle * kDegreesToRadians;
    float view[16];
    float projection[16];
    Matrix_BuildLookAt(view, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    Matrix_BuildOrtho(projection, viewWidth, viewHeight, 0.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    dirty = false;
}

void CCamera::Build3DView(float cx, float cy)
{
    const float a = -angle * kDegreesToRadians;
    float view[16];
    float projection[16];
    Matrix_BuildLookAt(view, {cx, cy, -viewWidth}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    Matrix_BuildPerspective(projection, 1.0f, -viewHeight / viewWidth, 1.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    dirty = false;
}

void CCamera::RebuildView()
{
    const float cx = viewX + viewWidth / 2.0f;
    const float cy = viewY + viewHeight / 2.0f;
    if (projMat[11] == 0.0f) Build2DView(cx, cy);
    else Build3DView(cx, cy);
}

void CCamera::GetDeviceProjMat(float* out) const
{
    std::memcpy(out, projMat, sizeof projMat);
    if (kCameraRenderTargetYSign == -1) return;
    // projMat x diag(1, -1, 1, 1): the y output negated.
    for (int row = 0; row < 4; ++row) out[row * 4 + 1] = -out[row * 4 + 1];
}

void CCamera::Apply()
{
    if (dirty) RebuildView();
    GR_SetCullFromMatrices(viewMat, projMat, invViewMat, invViewProjMat);
    float projection[16];
    GetDeviceProjMat(projection);
    GR_Matrix_SetAll(nullptr, viewMat, projection);
}

void CCamera::Update()
{
    if (!RunScript(&updateScript)) {
        if (CInstance* instance = FollowedInstance(target)) {
            if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) instance->RefreshBoundingBox();
            const float tx = std::floor(instance->m_x);
            const float ty = std::floor(instance->m_y);
            float nx = FollowAxis(viewX, viewWidth, borderX, tx);
            float ny = FollowAxis(viewY, viewHeight, borderY, ty);
            CRoom* room = Room_Current();
            nx = KeepInRoom(nx, viewWidth, room != nullptr, room != nullptr ? room->m_width : 0);
            ny = KeepInRoom(ny, viewHeight, room != nullptr, room != nullptr ? room->m_height : 0);
            nx = LimitSpeed(viewX, nx, speedX);
            ny = LimitSpeed(viewY, ny, speedY);
            viewX = nx;
            viewY = ny;
            if (projMat[11] == 0.0f) Build2DView(nx + viewWidth / 2.0f, ny + viewHeight / 2.0f);
            else Build3DView(nx + viewWidth / 2.0f, ny + viewHeight / 2.0f);
        }
    }
    if (dirty) RebuildView();
}

bool CCamera::RunScript(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) return false;
    CInstance* self = Camera_Manager().ScriptInstance();
    RValue result;
    RValue_InitUndefined(&result);
    if (IsScriptValue(value)) {
        if (self != nullptr) Method_CallAsSelf(self, &result, value, 0, nullptr);
        RValue_Release(&result);
        return true;
    }
    int32_t n = RValue_ToInt32(value);
    if (n == -1) return false;
    if (self != nullptr) {
        if (n <= 99999) n += 100000;
        Script_Execute(n, self, self, 0, &result, nullptr);
        RValue_Release(&result);
    }
    return true;
}

bool CCamera::SetScript(RValue* slot, const RValue* value, const char* builtinName)
{
    if (!Script_CheckReference(value, builtinName)) return false;
    if (IsScriptValue(value) && proxy == nullptr) proxy = new Camera_GCProxy(this);
    if (proxy != nullptr) GC_PushRoot(proxy);
    RValue_Assign(slot, value);
    if (proxy != nullptr) GC_PopRoots(1);
    return true;
}

void CCamera::CopyViewState(const CCamera& other)
{
    std::memcpy(projMat, other.projMat, sizeof projMat);
    std::memcpy(viewMat, other.viewMat, sizeof viewMat);
    std::memcpy(viewProjMat, other.viewProjMat, sizeof viewProjMat);
    std::memcpy(invProjMat, other.invProjMat, sizeof invProjMat);
    std::memcpy(invViewMat, other.invViewMat, sizeof invViewMat);
    std::memcpy(invViewProjMat, other.invViewProjMat, sizeof invViewProjMat);
    viewX = other.viewX;
    viewY = other.viewY;
    viewWidth = other.viewWidth;
    viewHeight = other.viewHeight;
    angle = other.angle;
}

// ---------------------------------------------------------------- manager

CCameraManager::CCameraManager() : m_slots(1, nullptr) {}

CCameraManager::~CCameraManager() { DestroyAll(); }

CCameraManager& Camera_Manager()
{
    // Never destroyed: the cameras' proxies must not outlive the collector.
    static auto* manager = new CCameraManager();
    return *manager;
}

int32_t Camera_GetDefaultId() { return s_defaultCameraId; }
void Camera_SetDefaultId(int32_t id) { s_defaultCameraId = id; }
void Camera_SetForgetHook(CameraForgetHook hook) { s_forgetHook = hook; }

int32_t CCameraManager::FirstFreeSlot()
{
    const auto capacity = static_cast<int32_t>(m_slots.size());
    for (int32_t i = std::max(0, m_firstFreeSearch); i < capacity; ++i)
        if (m_slots[i] == nullptr) return i;
    m_slots.resize(static_cast<size_t>(capacity) * 2, nullptr);
    return capacity;
}

CCamera* CCameraManager::Create()
{
    auto* camera = new CCamera();
    const int32_t slot = FirstFreeSlot();
    m_slots[slot] = camera;
    camera->id = slot;
    m_cachedIndex = slot;
    return camera;
}

void CCameraManager::Insert(CCamera* camera, int32_t index)
{
    if (index == -1) {
        const int32_t slot = FirstFreeSlot();
        m_slots[slot] = camera;
        camera->id = slot;
        m_cachedIndex = slot;
        return;
    }
    if (index < 0) return;
    const auto capacity = static_cast<int32_t>(m_slots.size());
    if (index >= capacity) {
        int64_t grown = static_cast<int64_t>(capacity) * 2;
        if (grown <= index) grown = static_cast<int64_t>(index) + 16;
        m_slots.resize(static_cast<size_t>(grown), nullptr);
    }
    if (m_slots[index] != nullptr) Destroy(index);
    m_slots[index] = camera;
    camera->id = index;
}

int32_t CCameraManager::FindIndex(int32_t id)
{
    if (id == -1) return -1;
    if (m_cachedIndex >= 0 && m_cachedIndex < Capacity() && m_slots[m_cachedIndex] != nullptr &&
        m_slots[m_cachedIndex]->id == id)
        return m_cachedIndex;
    for (int32_t i = 0; i < Capacity(); ++i)
        if (m_slots[i] != nullptr && m_slots[i]->id == id) {
            m_cachedIndex = i;
            return i;
        }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id)
{
    if (m_cachedIndex >= 0 && m_cachedIndex < Capacity() && m_slots[m_cachedIndex] != nullptr &&
        m_slots[m_cachedIndex]->id == id)
        return m_slots[m_cachedIndex];
    for (CCamera* camera : m_viewCameras)
        if (camera != nullptr && camera->id == id) return camera;
    const int32_t index = FindIndex(id);
    return index >= 0 ? m_slots[index] : nullptr;
}

CCamera* CCameraManager::GetInternalCamera()
{
    if (m_internalCamera == nullptr) m_internalCamera = Create();
    return m_internalCamera;
}

void CCameraManager::FreeCamera(int32_t slot)
{
    delete m_slots[slot];
    m_slots[slot] = nullptr;
    if (m_cachedIndex == slot) m_cachedIndex = -1;
}

void CCameraManager::Destroy(int32_t id)
{
    const int32_t slot = FindIndex(id);
    if (slot < 0) return;
    CCamera* camera = m_slots[slot];
    if (camera == m_activeCamera) m_activeCamera = nullptr;
    if (camera == m_internalCamera) m_internalCamera = nullptr;
    for (CCamera*& entry : m_viewCameras)
        if (entry == camera) entry = nullptr;
    if (s_forgetHook != nullptr) s_forgetHook(id);
    FreeCamera(slot);
    RefreshViewCameras();
}

CCamera* CCameraManager::CreateFromRoomView(const RoomView& view)
{
    CCamera* camera = Create();
    camera->viewX = view.xview;
    camera->viewY = view.yview;
    camera->viewWidth = view.wview;
    camera->viewHeight = view.hview;
    camera->speedX = static_cast<float>(view.hspeed);
    camera->speedY = static_cast<float>(view.vspeed);
    camera->borderX = static_cast<float>(view.hborder);
    camera->borderY = static_cast<float>(view.vborder);
    camera->angle = 0.0f;
    camera->target = view.object;
    camera->Build2DView(camera->viewX + camera->viewWidth / 2.0f, camera->viewY + camera->viewHeight / 2.0f);
    return camera;
}

CCamera* CCameraManager::Clone(int32_t id)
{
    CCamera* source = GetCamera(id);
    if (source == nullptr) return nullptr;
    CCamera* clone = Create();
    clone->viewX = source->viewX;
    clone->viewY = source->viewY;
    clone->viewWidth = source->viewWidth;
    clone->viewHeight = source->viewHeight;
    clone->speedX = source->speedX;
    clone->speedY = source->speedY;
    clone->borderX = source->borderX;
    clone->borderY = source->borderY;
    clone->angle = source->angle;
    clone->target = source->target;
    clone->SetBeginScript(&source->beginScript);
    clone->SetEndScript(&source->endScript);
    clone->SetUpdateScript(&source->updateScript);
    clone->SetViewMat(source->viewMat);
    clone->SetProjMat(source->projMat);
    clone->roomInstance = true;
    clone->keep = source->keep;
    return clone;
}

void CCameraManager::RefreshViewCameras()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    m_viewCameras[0] = s_defaultCameraId >= 0 ? GetCamera(s_defaultCameraId) : nullptr;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const int32_t id = room->m_views[i].cameraID;
        m_viewCameras[1 + i] = id >= 0 ? GetCamera(id) : nullptr;
    }
}

void CCameraManager::StartRoom()
{
    if (m_scriptInstance == nullptr) {
        // Only the manager references it: the root container keeps the
        // collector from taking it while the room runs.
        m_scriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
        GCObjectContainer_Add(m_scriptInstance);
    }
    RefreshViewCameras();
}

void CCameraManager::EndRoom()
{
    DropScriptInstance();
    for (int32_t i = std::max(0, m_firstFreeSearch); i < Capacity(); ++i) {
        CCamera* camera = m_slots[i];
        if (camera != nullptr && camera->roomInstance && !camera->keep) Destroy(camera->id);
    }
    std::fill(std::begin(m_viewCameras), std::end(m_viewCameras), nullptr);
}

void CCameraManager::DestroyCameras()
{
    for (int32_t i = 0; i < Capacity(); ++i)
        if (m_slots[i] != nullptr) FreeCamera(i);
    std::fill(std::begin(m_viewCameras), std::end(m_viewCameras), nullptr);
    m_activeCamera = nullptr;
    m_internalCamera = nullptr;
    m_cachedIndex = -1;
}

void CCameraManager::DestroyAll()
{
    DestroyCameras();
    m_slots.assign(1, nullptr);
    DropScriptInstance();
}

void CCameraManager::DropScriptInstance()
{
    // It belongs to no room list and no id table, and its object may be
    // freed next: it goes at once rather than at a later collection.
    if (m_scriptInstance == nullptr) return;
    GCObjectContainer_Remove(m_scriptInstance);
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
}

int32_t CCameraManager::LiveCount() const
{
    return static_cast<int32_t>(std::count_if(m_slots.begin(), m_slots.end(), [](CCamera* c) { return c != nullptr; }));
}

// ---------------------------------------------------------------- saved games

namespace {

bool PutS32(ITypedBuffer* b, int32_t value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return b->Write(BUFFER_DATA_S32, &v) == 0;
}

bool PutF32(ITypedBuffer* b, float value)
{
    RValue v;
    RValue_InitReal(&v, value);
    return b->Write(BUFFER_DATA_F32, &v) == 0;
}

bool GetValue(ITypedBuffer* b, int32_t type, double* out)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (b->Read(type, &v) != 0) return false;
    *out = RValue_ToReal(&v);
    RValue_Release(&v);
    return true;
}

bool GetS32(ITypedBuffer* b, int32_t* out)
{
    double d;
    if (!GetValue(b, BUFFER_DATA_S32, &d)) return false;
    *out = static_cast<int32_t>(d);
    return true;
}

bool GetF32(ITypedBuffer* b, float* out)
{
    double d;
    if (!GetValue(b, BUFFER_DATA_F32, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

float* const* MatricesOf(CameraRecord& c, float* (&out)[6])
{
    float* list[6] = {c.projMat, c.viewMat, c.viewProjMat, c.invProjMat, c.invViewMat, c.invViewProjMat};
    std::copy(std::begin(list), std::end(list), out);
    return out;
}

int32_t ScriptForSave(const RValue* v) { return IsScriptValue(v) ? -1 : RValue_ToInt32(v); }

}  // namespace

bool CCameraManager::Serialise(ITypedBuffer* b)
{
    if (!PutS32(b, Capacity())) return false;
    for (CCamera* camera : m_slots) {
        if (!PutS32(b, camera != nullptr ? 1 : 0)) return false;
        if (camera == nullptr) continue;
        if (!PutS32(b, camera->id)) return false;
        float* matrices[6];
        MatricesOf(*camera, matrices);
        for (float* m : matrices)
            for (int i = 0; i < 16; ++i)
                if (!PutF32(b, m[i])) return false;
        for (float v : {camera->viewX, camera->viewY, camera->viewWidth, camera->viewHeight, camera->speedX,
                        camera->speedY, camera->borderX, camera->borderY, camera->angle})
            if (!PutF32(b, v)) return false;
        if (!PutS32(b, camera->target)) return false;
        for (const RValue* script : {&camera->beginScript, &camera->endScript, &camera->updateScript})
            if (!PutS32(b, ScriptForSave(script))) return false;
        if (!PutS32(b, camera->is2D ? 1 : 0) || !PutS32(b, camera->dirty ? 1 : 0)) return false;
    }
    return true;
}

bool CCameraManager::Deserialise(ITypedBuffer* b)
{
    // The whole section is read before a live camera goes: a short or
    // crafted section leaves the running cameras as they were. Every slot
    // takes bytes to describe, so the table never outgrows the data.
    int32_t capacity = 0;
    if (!GetS32(b, &capacity) || capacity < 0) {
        g_pErrorConsole->Output("Load game failed: the camera section is unreadable\n");
        return false;
    }
    std::vector<std::unique_ptr<CCamera>> loaded;
    for (int32_t slot = 0; slot < capacity; ++slot) {
        int32_t present = 0;
        if (!GetS32(b, &present)) {
            g_pErrorConsole->Output("Load game failed: the camera section ends before its %d slots\n", capacity);
            return false;
        }
        if (present == 0) continue;
        auto camera = std::make_unique<CCamera>();
        bool ok = GetS32(b, &camera->id);
        float* matrices[6];
        MatricesOf(*camera, matrices);
        for (float* m : matrices)
            for (int i = 0; i < 16 && ok; ++i) ok = GetF32(b, &m[i]);
        for (float* v : {&camera->viewX, &camera->viewY, &camera->viewWidth, &camera->viewHeight, &camera->speedX,
                         &camera->speedY, &camera->borderX, &camera->borderY, &camera->angle})
            ok = ok && GetF32(b, v);
        ok = ok && GetS32(b, &camera->target);
        for (RValue* script : {&camera->beginScript, &camera->endScript, &camera->updateScript}) {
            int32_t n = -1;
            ok = ok && GetS32(b, &n);
            RValue_InitReal(script, n);
        }
        int32_t is2D = 0;
        int32_t dirty = 0;
        ok = ok && GetS32(b, &is2D) && GetS32(b, &dirty);
        if (!ok) {
            g_pErrorConsole->Output("Load game failed: the camera section ends inside camera %d\n", camera->id);
            return false;
        }
        if (camera->id < 0 || camera->id >= capacity) {
            g_pErrorConsole->Output("Load game failed: camera id %d outside the saved table of %d\n", camera->id,
                                    capacity);
            return false;
        }
        camera->is2D = is2D != 0;
        camera->dirty = dirty != 0;
        loaded.push_back(std::move(camera));
    }
    DestroyCameras();
    for (auto& camera : loaded) {
        const int32_t id = camera->id;
        Insert(camera.release(), id);
    }
    RefreshViewCameras();
    return true;
}
