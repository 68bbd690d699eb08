#include "runtime/lifecycle.h"

void Lifecycle_Start(const SubsystemTable& table)
{
    for (const Subsystem& s : table)
        if (s.install) s.install();
    for (const Subsystem& s : table)
        if (s.init) s.init();
}

void Lifecycle_Reset(const SubsystemTable& table)
{
    for (const Subsystem& s : table)
        if (s.reset) s.reset();
}

void Lifecycle_Free(const SubsystemTable& table)
{
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->free) it->free();
}
