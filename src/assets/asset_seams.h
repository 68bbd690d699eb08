// What the assets hand to the layers below them.
#pragma once

// Installs the assets' side of the runtime's hooks (Runtime_AssetHooks): the
// sprite views and the precise mask tests the instance record reaches. The
// start-up installs them; filing a sprite installs them too, for a host
// without the start-up. Idempotent.
void Assets_InstallRuntimeSeams();
