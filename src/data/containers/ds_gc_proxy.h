// The collectable stand-in of a container. Containers live outside the
// collected heap; one that holds arrays, structs or accessors owns a proxy,
// kept in the collector's root container, whose marking reaches every value
// of the container. Clearing or destroying the container detaches the proxy
// and lets the collector free it.
#pragma once

#include <cstdint>

#include "data/containers/ds_value.h"
#include "runtime/object_base.h"

class DS_GCProxy : public KVObjectBase {
public:
    DS_GCProxy(int32_t containerKind, void* container);
    ~DS_GCProxy() override;

    bool Mark(uint32_t* bitmap, int32_t slotCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCThreadRecord* record) override;

    // Queues for marking every live value of the attached container.
    void QueueContainerValues() const;
    // Forgets the container and leaves the root container.
    void Detach();
    bool IsAttached() const { return m_containerKind != DS_KIND_DETACHED; }

    int32_t m_containerKind;
    void* m_container;
};

// Makes sure a container that is about to store `value` has a proxy when the
// value needs one.
void DsProxy_EnsureFor(DS_GCProxy** proxy, int32_t containerKind, void* container, const RValue* value);
// Makes sure the container has a proxy.
void DsProxy_Ensure(DS_GCProxy** proxy, int32_t containerKind, void* container);
// Detaches and forgets the container's proxy, when it has one.
void DsProxy_Release(DS_GCProxy** proxy);

// Pushes the proxy as the collector root for the scope of a write, when there
// is one and the write needs it.
class DsRootScope {
public:
    DsRootScope(DS_GCProxy* proxy, bool needed);
    ~DsRootScope();
    DsRootScope(const DsRootScope&) = delete;
    DsRootScope& operator=(const DsRootScope&) = delete;

private:
    bool m_pushed;
};
