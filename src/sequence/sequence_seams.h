// What the sequences hand to the layers below them.
#pragma once

// Installs the sequences' side of the runtime's hooks (Runtime_SequenceHooks):
// the skeleton poses of instances with skeletal sprites. The start-up
// installs them; making skeleton data installs them too, for a host without
// the start-up. Idempotent.
void Sequence_InstallRuntimeSeams();
