// Weak references: objects whose "ref" property reads their target while the
// target lives and undefined once the collector has freed it.
#pragma once

#include "runtime/object_base.h"

class CWeakRef : public KVObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override;
    // Leaves its target's list, then clears the references to itself.
    void ClearWeakRefs() override;

    // Points at a new target (null: none): leaves the old target's list and
    // joins the new one's.
    void SetTarget(KVObjectBase* target);
    // The target while it lives: none once freed, nor while a collection has
    // found it dead and has yet to free it.
    KVObjectBase* Target() const;

    KVObjectBase* m_target = nullptr;
};
