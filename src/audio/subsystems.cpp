#include "audio/subsystems.h"

#include "audio/audio_output.h"
#include "platform/system/headless.h"

namespace {

// The output is chosen once, from the form start-up chose: a headless run
// (and every test harness) never opens the sound card.
void InstallOutput() { Audio_SelectOutput(Platform_HeadlessSelected()); }

}  // namespace

SubsystemTable Audio_Subsystems() { return {{.name = "audio output", .install = &InstallOutput}}; }
