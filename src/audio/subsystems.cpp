#include "audio/subsystems.h"

#include "audio/audio_front.h"
#include "audio/audio_output.h"
#include "platform/system/headless.h"

namespace {

// The output is chosen once, from the form start-up chose: a headless run
// (and every test harness) never opens the sound card.
void InstallOutput() { Audio_SelectOutput(Platform_HeadlessSelected()); }

// The end of a game shuts the library down (the next game of the restart
// loop starts it again) and forgets the sounds of its data file.
void FreeAudio()
{
    if (Audio_IsRunning()) Audio_Quit();
    Audio_FreeSounds();
}

}  // namespace

SubsystemTable Audio_Subsystems() { return {{.name = "audio output", .install = &InstallOutput}, {.name = "audio", .free = &FreeAudio}}; }
