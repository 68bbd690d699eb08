// Weak references: objects whose "ref" property reads their target while the
// target lives and undefined once the collector has freed it.
#pragma once

#include "runtime/object_base.h"

class CWeakRef : public KVObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCThreadRecord* record) override;
    // Leaves its target's list, then clears the references to itself.
    void ClearWeakRefs() override;

    // Points at a new target, leaving the old target's list. The caller adds
    // the reference to the new target's list (KVObjectBase::AddWeakRef).
    void SetTarget(KVObjectBase* target);

    KVObjectBase* m_target = nullptr;
};
