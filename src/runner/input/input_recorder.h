// The debug input recorder: records the frame input state frame by frame
// into a growable buffer, saves it compressed in the save area, and plays
// such a recording back over the live input, starting from the random
// generator state it was recorded with. Apart from the "-record" /
// "-playback" file of the command line, which dumps the raw frame state.
// Main thread only; messages go to the error console.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kInputRecordingVersion = 20833;
// Recording flags.
constexpr int32_t kInputRecordMouse0 = 1;
constexpr int32_t kInputRecordAllMice = 2;  // wins over kInputRecordMouse0
constexpr int32_t kInputRecordKeyboard = 4;

struct InputRecorder {
    std::string name;
    int32_t recordBuffer = -1;  // buffer indexes, -1 for none
    int32_t playBuffer = -1;
    int32_t frameCount = 0;           // frames in the recording (recorded, or as loaded)
    int32_t frameCountPosition = 0;   // where that count sits in the record buffer
    int32_t playSize = 0;             // bytes of the loaded recording
    int32_t flags = 0;
    int32_t frameCounter = 0;         // frames played back so far
    int32_t lastStringLength = 0;     // keyboard-string length at the last recorded frame
    bool playing = false;
    bool recording = false;
};

InputRecorder& InputRecorder_Get();
// Deletes the recorder's buffers and forgets everything (shutdown).
void InputRecorder_Reset();

// Starts recording with the flags into a new buffer that begins with the
// header (version, random generator state, frame count, flags, name).
bool InputRecorder_StartRecording(int32_t flags);
// Appends the frame state that the flags select.
bool InputRecorder_RecordFrame();
// Stops recording, patches the frame count and writes the compressed
// recording to the file in the save area; the record buffer then goes. A
// recording that cannot be compressed or written stays for another try.
bool InputRecorder_Save(const char* fileName);
// Reads a saved recording (bundle first, then save area) as the play buffer
// and takes over its random generator state.
bool InputRecorder_Load(const char* fileName);
bool InputRecorder_StartPlayback();
// Reads the next frame over the frame state. At the end of the recording
// playback stops and the system asynchronous event announces it.
bool InputRecorder_PlayFrame();
