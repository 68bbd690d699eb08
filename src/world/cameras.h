// Cameras: each owns the view and projection matrices a room (or part of
// it) is drawn through, the view rectangle they are built from, a target to
// follow and three optional scripts. Every camera lives in the one camera
// manager's table under an id that is its slot index; the eight views of the
// running room name their cameras by id.
//
// Main thread only (the proxy's Mark may run on the collector's thread and
// only reads the script values).
#pragma once

#include <cstdint>
#include <vector>

#include "assets/background_table.h"
#include "runtime/object_base.h"

class CInstance;
class ITypedBuffer;
struct RoomView;

class CCamera;

// Keeps the script values a camera holds alive for the collector; made the
// first time a method is stored on the camera, filed in the root container
// until the camera goes.
class Camera_GCProxy : public KVObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);
    ~Camera_GCProxy() override;
    bool Mark(uint32_t* bitmap, int32_t slotCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCThreadRecord* record) override;
    // Forgets the camera and leaves the root container.
    void Detach();

    CCamera* m_camera;
};

// Accepts a number or bool, a method, a script asset (as an object's payload
// or a reference); raises "<name> :: invalid script reference" otherwise.
bool Script_CheckReference(const RValue* value, const char* builtinName);

class CCamera : public CameraRecord {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Each stores the matrix, its inverse, the product view x projection and
    // that product's inverse, then re-derives is2D.
    void SetViewMat(const float* m);
    void SetProjMat(const float* m);
    // Plain orthographic and looking straight along z.
    void UpdateIs2D();
    // Both matrices about a centre; dirty cleared.
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // About the view centre, 2D unless the projection is a perspective one.
    void RebuildView();
    // The projection as the device is handed it (y output negated).
    void GetDeviceProjMat(float* out) const;
    // Makes the camera current on the graphics device (rebuilding first when dirty).
    void Apply();
    // The per-frame update of a view's camera: its update script, else
    // following the target.
    void Update();
    bool RunBeginScript() { return RunScript(&beginScript); }
    bool RunEndScript() { return RunScript(&endScript); }
    // Runs a script value on the manager's script instance; false when the
    // value names none.
    bool RunScript(const RValue* value);
    // Check the value (under the built-in's name for errors) and keep a
    // counted copy; false (old value kept) when it names no script.
    bool SetBeginScript(const RValue* value) { return SetScript(&beginScript, value, "camera_set_begin_script"); }
    bool SetEndScript(const RValue* value) { return SetScript(&endScript, value, "camera_set_end_script"); }
    bool SetUpdateScript(const RValue* value) { return SetScript(&updateScript, value, "camera_set_update_script"); }
    // The six matrices, the view rectangle and the angle of another camera.
    void CopyViewState(const CCamera& other);
    // Detaches the proxy and releases the three scripts (each undefined).
    void ReleaseScripts();

private:
    bool SetScript(RValue* slot, const RValue* value, const char* builtinName);
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();

    // A new camera in the first empty slot at or after firstFreeSearch, the
    // table doubling when there is none.
    CCamera* Create();
    // Files a camera built elsewhere under an index (-1: as Create). A
    // camera already there is destroyed first.
    void Insert(CCamera* camera, int32_t index);
    CCamera* GetCamera(int32_t id);
    int32_t FindIndex(int32_t id);
    CCamera* GetActiveCamera() const { return m_activeCamera; }
    void SetActive(int32_t id) { m_activeCamera = GetCamera(id); }
    void SetActiveCamera(CCamera* camera) { m_activeCamera = camera; }
    CCamera* GetInternalCamera();
    void Destroy(int32_t id);
    // A camera for a stored room's view entry; its id goes to the view.
    CCamera* CreateFromRoomView(const RoomView& view);
    // A room-instance copy of a camera; none when the source does not exist.
    CCamera* Clone(int32_t id);
    void RefreshViewCameras();
    // viewCameras[0] the default camera, 1..8 the running room's views.
    CCamera* ViewCamera(int32_t entry) const { return entry >= 0 && entry < 9 ? m_viewCameras[entry] : nullptr; }
    void StartRoom();
    void EndRoom();
    void DestroyAll();
    bool Serialise(ITypedBuffer* buffer);
    // False, with a logged reason, when the section cannot be read whole; the
    // live cameras are then untouched.
    bool Deserialise(ITypedBuffer* buffer);

    int32_t Capacity() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t FirstFreeSearch() const { return m_firstFreeSearch; }
    void SetFirstFreeSearch(int32_t index) { m_firstFreeSearch = index; }
    CInstance* ScriptInstance() const { return m_scriptInstance; }
    int32_t LiveCount() const;

private:
    int32_t FirstFreeSlot();
    void FreeCamera(int32_t slot);
    void DropScriptInstance();
    // Every camera freed; the script instance stays.
    void DestroyCameras();

    CCamera* m_activeCamera = nullptr;
    CInstance* m_scriptInstance = nullptr;
    std::vector<CCamera*> m_slots;
    CCamera* m_viewCameras[9] = {};
    int32_t m_firstFreeSearch = 0;
    int32_t m_cachedIndex = -1;
    CCamera* m_internalCamera = nullptr;
};

CCameraManager& Camera_Manager();
// The camera camera_set_default chose (-1 none); rooms without views draw with it.
int32_t Camera_GetDefaultId();
void Camera_SetDefaultId(int32_t id);

// Whether the render target keeps y upwards (-1) or the projection must be
// flipped (+1); +1 here: the back end compensates, never the camera.
constexpr int32_t kCameraRenderTargetYSign = 1;

// Surface-stack entries that name a camera forget it (become -2); installed
// by the surface code, nothing until then.
using CameraForgetHook = void (*)(int32_t id);
void Camera_SetForgetHook(CameraForgetHook hook);
