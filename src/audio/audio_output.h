// Where the audio library's render device sends its blocks: the sound card
// through the platform's audio output, or nowhere (the headless form), in
// which case every device the library opens falls back to its null device.
// Start-up chooses once; nothing else in the engine asks.
#pragma once

void Audio_SelectOutput(bool headless);
