#include "physics/physics_object.h"

#include <algorithm>

#include "physics/physics_seams.h"

void CPhysicsObject::Free(CPhysicsObject* object)
{
    if (object == nullptr || object->m_pWorld == nullptr) return;
    object->m_pWorld->DestroyBody(object);
}

CPhysicsWorld::~CPhysicsWorld()
{
    for (CPhysicsObject* body : m_bodies) body->m_pWorld = nullptr;
}

CPhysicsObject* CPhysicsWorld::CreateBody(CInstance* instance, const CPhysicsFixture& fixture, float offsetX,
                                          float offsetY)
{
    Physics_InstallRuntimeSeams();
    auto* body = new CPhysicsObject();
    body->m_pWorld = this;
    body->m_pInstance = instance;
    body->m_fixture = fixture;
    body->m_offsetX = offsetX;
    body->m_offsetY = offsetY;
    m_bodies.push_back(body);
    return body;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body)
{
    std::erase(m_bodies, body);
    body->m_pWorld = nullptr;
}
