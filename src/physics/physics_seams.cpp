#include "physics/physics_seams.h"

#include "physics/physics_object.h"
#include "runtime/runner_hooks.h"

namespace {

float& DampingOf(CPhysicsFixture& fixture, PhysicsDamping which)
{
    return which == PHYSICS_DAMPING_ANGULAR ? fixture.m_angularDamping : fixture.m_linearDamping;
}

float DampingOf(const CPhysicsFixture& fixture, PhysicsDamping which)
{
    return which == PHYSICS_DAMPING_ANGULAR ? fixture.m_angularDamping : fixture.m_linearDamping;
}

}  // namespace

void Physics_InstallRuntimeSeams()
{
    PhysicsHooks& hooks = Runtime_PhysicsHooks();
    hooks.freeBody = [](CPhysicsObject* body) {
        CPhysicsObject::Free(body);
        delete body;
    };
    hooks.damping = [](const CPhysicsObject* body, PhysicsDamping which) {
        return DampingOf(body->m_fixture, which);
    };
    hooks.setDamping = [](CPhysicsObject* body, PhysicsDamping which, float value) {
        DampingOf(body->m_fixture, which) = value;
    };
}
