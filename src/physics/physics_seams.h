// What the physics hand to the layers below them.
#pragma once

// Installs the physics' side of the runtime's hooks (Runtime_PhysicsHooks):
// freeing an instance's body and its damping, which the phy_* variables read
// and write. The start-up installs them; making a body installs them too, for
// a host without the start-up. Idempotent.
void Physics_InstallRuntimeSeams();
