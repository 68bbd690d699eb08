// Physics bodies of instances, in the least form the object model needs: a
// fixture description, a body record per instance and a world that creates
// and destroys them. The physics subsystem replaces the bodies; the names stay.
// The instance record holds its body as an opaque record and reaches it
// through the runtime's PhysicsHooks (runner_hooks.h).
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CPhysicsWorld;

enum PhysicsShape : int32_t {
    PHYSICS_SHAPE_CIRCLE = 0,
    PHYSICS_SHAPE_BOX = 1,
    PHYSICS_SHAPE_POLYGON = 2,
};

struct PhysicsPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class CPhysicsFixture {
public:
    void SetCircle(float radius)
    {
        m_shape = PHYSICS_SHAPE_CIRCLE;
        m_radius = radius;
        m_points.clear();
    }
    void SetPolygon(int32_t shape)
    {
        m_shape = shape;
        m_points.clear();
    }
    void AddPoint(float x, float y) { m_points.push_back({x, y}); }

    int32_t m_shape = PHYSICS_SHAPE_BOX;
    float m_radius = 0.0f;
    std::vector<PhysicsPoint> m_points;
    float m_density = 0.0f;
    float m_restitution = 0.0f;
    int32_t m_collisionGroup = 0;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    float m_friction = 0.0f;
    bool m_sensor = false;
    bool m_kinematic = false;
    bool m_awake = true;
};

// The body of one instance in a world.
class CPhysicsObject {
public:
    // Destroys the body in its world; the caller then deletes the object and
    // clears the instance's link.
    static void Free(CPhysicsObject* object);

    CPhysicsWorld* m_pWorld = nullptr;
    CInstance* m_pInstance = nullptr;
    CPhysicsFixture m_fixture;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
};

class CPhysicsWorld {
public:
    ~CPhysicsWorld();
    // A new body for the instance from the fixture, offset from its position.
    CPhysicsObject* CreateBody(CInstance* instance, const CPhysicsFixture& fixture, float offsetX, float offsetY);
    // Destroys the body (the world forgets it; nothing is deleted).
    void DestroyBody(CPhysicsObject* body);
    int32_t BodyCount() const { return static_cast<int32_t>(m_bodies.size()); }

    // Metres per pixel.
    float m_scale = 0.1f;

private:
    std::vector<CPhysicsObject*> m_bodies;
};
