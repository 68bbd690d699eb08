#include "runner/input/input_recorder.h"

#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map_index.h"
#include "data/files/file_sandbox.h"
#include "data/maths/random.h"
#include "net/async/async_events.h"
#include "runner/input/input_state.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"

namespace {

constexpr int32_t kRecordBufferSize = 1024;
// Playback stops once fewer bytes than this are left.
constexpr int32_t kPlayTailBytes = 16;

InputRecorder s_recorder;

// The frame state's devices the flags select: none, device 0 or all ten.
int32_t RecordedDevices(int32_t flags)
{
    if (flags & kInputRecordAllMice) return kInputMouseDevices;
    if (flags & kInputRecordMouse0) return 1;
    return 0;
}

class Writer {
public:
    explicit Writer(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t value) { Put(buffer_s32, value); }
    void U32(uint32_t value) { Put(buffer_u32, value); }
    void String(const std::string& text) { m_ok = m_ok && m_buffer->WriteString(text.c_str()) == BUFFER_OK; }
    bool Ok() const { return m_ok; }

private:
    void Put(int32_t type, double value)
    {
        if (!m_ok) return;
        RValue v;
        RValue_InitReal(&v, value);
        m_ok = m_buffer->Write(type, &v) == BUFFER_OK;
    }
    IBuffer* m_buffer;
    bool m_ok = true;
};

// Reads until the first failure; every later read then gives 0.
class Reader {
public:
    explicit Reader(IBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Get(buffer_s32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(buffer_u32)); }
    uint8_t Flag() { return S32() != 0 ? 1 : 0; }
    std::string String()
    {
        if (!m_ok) return {};
        char* text = m_buffer->ReadString();
        m_ok = text != nullptr;
        std::string result = text ? text : "";
        MemoryManager_Free(text);
        return result;
    }
    bool Ok() const { return m_ok; }

private:
    double Get(int32_t type)
    {
        if (!m_ok) return 0.0;
        RValue v;
        RValue_InitUndefined(&v);
        m_ok = m_buffer->Read(type, &v) == BUFFER_OK;
        const double value = m_ok ? RValue_ToReal(&v) : 0.0;
        RValue_Release(&v);
        return value;
    }
    IBuffer* m_buffer;
    bool m_ok = true;
};

void WriteHeader(Writer& out, IBuffer* buffer)
{
    RandomState random;
    Random_SaveState(&random);
    out.S32(kInputRecordingVersion);
    out.U32(random.seed);
    out.U32(random.index);
    for (uint32_t word : random.words) out.U32(word);
    out.S32(0);
    s_recorder.frameCountPosition = static_cast<int32_t>(buffer->Position());
    out.S32(0);
    out.S32(s_recorder.flags);
    out.String(s_recorder.name);
}

void WriteFrame(Writer& out)
{
    const IOFrameState& f = IO_FrameState();
    const int32_t devices = RecordedDevices(s_recorder.flags);
    for (int32_t d = 0; d < devices; ++d) {
        out.S32(f.deviceX[d]);
        out.S32(f.deviceY[d]);
        out.S32(f.currentButton[d]);
        out.S32(f.lastButton[d]);
        for (int32_t b = 0; b < kInputMouseButtons; ++b) {
            const int i = d * kInputMouseButtons + b;
            out.S32(f.mouseHeld[i]);
            out.S32(f.mouseReleased[i]);
            out.S32(f.mousePressed[i]);
        }
        out.S32(f.wheelUp[d]);
        out.S32(f.wheelDown[d]);
    }
    if (!(s_recorder.flags & kInputRecordKeyboard)) return;
    out.S32(f.currentKey);
    out.S32(f.lastKey);
    out.U32(static_cast<uint32_t>(f.lastChar));
    const int32_t length = f.keyboardStringLength;
    const int32_t typed = length - s_recorder.lastStringLength;
    out.S32(typed);
    for (int32_t i = s_recorder.lastStringLength; i < length; ++i) out.U32(f.keyboardString[i]);
    s_recorder.lastStringLength = length;
    for (int k = 0; k < kInputKeyCount; ++k) {
        out.S32(f.keyHeld[k]);
        out.S32(f.keyReleased[k]);
        out.S32(f.keyPressed[k]);
    }
    out.S32(f.anyKeyPressed);
    out.S32(f.anyKeyReleased);
    out.S32(f.anyKeyHeld);
}

// One recorded frame, read whole before any of it is applied.
struct PlayedFrame {
    IOFrameState state;
    int32_t typed = 0;
    std::vector<uint32_t> characters;
};

bool ReadFrame(Reader& in, int32_t flags, PlayedFrame* frame)
{
    IOFrameState& f = frame->state;
    const int32_t devices = RecordedDevices(flags);
    for (int32_t d = 0; d < devices; ++d) {
        f.deviceX[d] = in.S32();
        f.deviceY[d] = in.S32();
        f.currentButton[d] = in.S32();
        f.lastButton[d] = in.S32();
        for (int32_t b = 0; b < kInputMouseButtons; ++b) {
            const int i = d * kInputMouseButtons + b;
            f.mouseHeld[i] = in.Flag();
            f.mouseReleased[i] = in.Flag();
            f.mousePressed[i] = in.Flag();
        }
        f.wheelUp[d] = in.Flag();
        f.wheelDown[d] = in.Flag();
    }
    if (!(flags & kInputRecordKeyboard)) return in.Ok();
    f.currentKey = in.S32();
    f.lastKey = in.S32();
    f.lastChar = static_cast<int32_t>(in.U32());
    frame->typed = in.S32();
    // More characters than the string holds cannot come from a recording.
    if (frame->typed >= kKeyboardStringCapacity) return false;
    for (int32_t i = 0; i < frame->typed && in.Ok(); ++i) frame->characters.push_back(in.U32());
    for (int k = 0; k < kInputKeyCount; ++k) {
        f.keyHeld[k] = in.Flag();
        f.keyReleased[k] = in.Flag();
        f.keyPressed[k] = in.Flag();
    }
    f.anyKeyPressed = in.Flag();
    f.anyKeyReleased = in.Flag();
    f.anyKeyHeld = in.Flag();
    return in.Ok();
}

// The replayed characters go after the string's current end, in both
// copies, so that the frame that replays them already reads them.
void AppendTyped(const PlayedFrame& frame)
{
    IOFrameState& f = IO_FrameState();
    IOWindowState& w = IO_WindowState();
    int32_t length = f.keyboardStringLength;
    if (length < 0 || length >= kKeyboardStringCapacity) length = 0;
    if (frame.typed < 0) {
        length = length + frame.typed < 0 ? 0 : length + frame.typed;
    } else {
        for (uint32_t c : frame.characters) {
            if (length >= kKeyboardStringCapacity - 1) break;
            f.keyboardString[length] = c;
            w.keyboardString[length] = c;
            ++length;
        }
    }
    f.keyboardString[length] = 0;
    w.keyboardString[length] = 0;
    f.keyboardStringLength = length;
}

void ApplyFrame(const PlayedFrame& frame, int32_t flags)
{
    IOFrameState& f = IO_FrameState();
    const IOFrameState& p = frame.state;
    const int32_t devices = RecordedDevices(flags);
    for (int32_t d = 0; d < devices; ++d) {
        f.deviceX[d] = p.deviceX[d];
        f.deviceY[d] = p.deviceY[d];
        f.currentButton[d] = p.currentButton[d];
        f.lastButton[d] = p.lastButton[d];
        for (int32_t b = 0; b < kInputMouseButtons; ++b) {
            const int i = d * kInputMouseButtons + b;
            f.mouseHeld[i] = p.mouseHeld[i];
            f.mouseReleased[i] = p.mouseReleased[i];
            f.mousePressed[i] = p.mousePressed[i];
        }
        f.wheelUp[d] = p.wheelUp[d];
        f.wheelDown[d] = p.wheelDown[d];
    }
    if (!(flags & kInputRecordKeyboard)) return;
    f.currentKey = p.currentKey;
    f.lastKey = p.lastKey;
    f.lastChar = p.lastChar;
    AppendTyped(frame);
    for (int k = 0; k < kInputKeyCount; ++k) {
        f.keyHeld[k] = p.keyHeld[k];
        f.keyReleased[k] = p.keyReleased[k];
        f.keyPressed[k] = p.keyPressed[k];
    }
    f.anyKeyPressed = p.anyKeyPressed;
    f.anyKeyReleased = p.anyKeyReleased;
    f.anyKeyHeld = p.anyKeyHeld;
}

void EndPlayback()
{
    g_pErrorConsole->Output("Ending playback as we have reached the end of the buffer %d\n", s_recorder.playSize);
    s_recorder.playing = false;
    const int32_t map = DsMap_CreateWithValues(1, "event_type", 0.0, "debug_input_playback_stopped");
    ExtIfc_CreateAsyncEvent(map, ASYNC_EVENT_SYSTEM);
}

// Reads a whole file, from the bundle when it is there, else from the save
// area; null when neither has it.
char* LoadRecordingFile(const char* fileName, int32_t* length)
{
    if (fileName == nullptr || *fileName == '\0') return nullptr;
    if (File_ExistsInBundle(fileName)) return File_LoadFromBundle(fileName, length);
    if (File_ExistsInSaveArea(fileName)) return File_LoadFromSaveArea(fileName, length);
    return nullptr;
}

void DeletePlayBuffer()
{
    if (s_recorder.playBuffer >= 0) Buffer_Delete(s_recorder.playBuffer);
    s_recorder.playBuffer = -1;
}

}  // namespace

InputRecorder& InputRecorder_Get() { return s_recorder; }

void InputRecorder_Reset()
{
    if (s_recorder.recordBuffer >= 0) Buffer_Delete(s_recorder.recordBuffer);
    DeletePlayBuffer();
    s_recorder = InputRecorder();
}

bool InputRecorder_StartRecording(int32_t flags)
{
    if (s_recorder.playing) {
        g_pErrorConsole->Output("Input already playing back, can't record\n");
        return false;
    }
    if (s_recorder.recording) {
        g_pErrorConsole->Output("Input already recording, can't record\n");
        return false;
    }
    if (s_recorder.recordBuffer >= 0) {
        g_pErrorConsole->Output("Record buffer already set, can't record\n");
        return false;
    }
    const int32_t index = Buffer_Create(kRecordBufferSize, buffer_grow, 1);
    IBuffer* buffer = Buffer_GetFromIndex(index);
    if (buffer == nullptr) return false;
    s_recorder.recordBuffer = index;
    s_recorder.recording = true;
    s_recorder.flags = flags;
    Writer out(buffer);
    WriteHeader(out, buffer);
    s_recorder.frameCount = 0;
    s_recorder.lastStringLength = IO_FrameState().keyboardStringLength;
    return out.Ok();
}

bool InputRecorder_RecordFrame()
{
    if (!s_recorder.recording) {
        g_pErrorConsole->Output("Not recording, can't record frame\n");
        return false;
    }
    IBuffer* buffer = Buffer_GetFromIndex(s_recorder.recordBuffer);
    if (buffer == nullptr) {
        g_pErrorConsole->Output("Unable to find RecordBuffer, can't record frame\n");
        return false;
    }
    ++s_recorder.frameCount;
    Writer out(buffer);
    WriteFrame(out);
    return out.Ok();
}

bool InputRecorder_Save(const char* fileName)
{
    s_recorder.recording = false;
    IBuffer* buffer = Buffer_GetFromIndex(s_recorder.recordBuffer);
    if (buffer == nullptr) {
        g_pErrorConsole->Output("Unable to find RecordBuffer, can't save recording\n");
        return false;
    }
    const uint32_t end = buffer->Position();
    buffer->Seek(buffer_seek_start, s_recorder.frameCountPosition);
    Writer(buffer).S32(s_recorder.frameCount);
    buffer->SetPosition(end);
    int32_t length = 0;
    uint8_t* packed = buffer->Compress(0, -1, &length);
    if (packed == nullptr || length <= 0) {
        MemoryManager_Free(packed);
        g_pErrorConsole->Output("Unable to Compress buffer\n");
        return false;
    }
    const bool written = File_WriteToSaveArea(fileName, packed, static_cast<size_t>(length));
    MemoryManager_Free(packed);
    if (!written) {
        g_pErrorConsole->Output("Unable to save input recording %s\n", fileName ? fileName : "");
        return false;
    }
    Buffer_Delete(s_recorder.recordBuffer);
    s_recorder.recordBuffer = -1;
    return true;
}

bool InputRecorder_Load(const char* fileName)
{
    int32_t length = 0;
    char* file = LoadRecordingFile(fileName, &length);
    if (file == nullptr) {
        g_pErrorConsole->Output("Unable to load file unable to playback input %s\n", fileName ? fileName : "");
        return false;
    }
    const int32_t packedIndex = Buffer_CreateFromData(file, length, true, buffer_grow, 1);
    IBuffer* packed = Buffer_GetFromIndex(packedIndex);
    if (packed == nullptr) return false;
    int32_t size = 0;
    uint8_t* bytes = packed->Decompress(&size);
    Buffer_Delete(packedIndex);
    DeletePlayBuffer();
    if (bytes == nullptr) {
        g_pErrorConsole->Output("Unable to decompress input playback %s\n", fileName);
        return false;
    }
    const int32_t playIndex = Buffer_CreateFromData(bytes, size, true, buffer_grow, 1);
    IBuffer* play = Buffer_GetFromIndex(playIndex);
    if (play == nullptr) return false;
    play->SetPosition(0);
    Reader in(play);
    const int32_t version = in.S32();
    if (in.Ok() && version != kInputRecordingVersion) {
        g_pErrorConsole->Output("Version mismatch in input playback %d to %d \n", version, kInputRecordingVersion);
        Buffer_Delete(playIndex);
        return false;
    }
    RandomState random;
    random.seed = in.U32();
    random.index = in.U32();
    for (uint32_t& word : random.words) word = in.U32();
    in.S32();
    const int32_t frames = in.S32();
    const int32_t flags = in.S32();
    std::string name = in.String();
    if (!in.Ok()) {
        g_pErrorConsole->Output("Unable to read the header of input playback %s\n", fileName);
        Buffer_Delete(playIndex);
        return false;
    }
    Random_RestoreState(&random);
    s_recorder.playBuffer = playIndex;
    s_recorder.frameCount = frames;
    s_recorder.flags = flags;
    s_recorder.name = std::move(name);
    s_recorder.playSize = size;
    s_recorder.frameCounter = 0;
    g_pErrorConsole->Output("Found input playback of %d frames \n", frames);
    return true;
}

bool InputRecorder_StartPlayback()
{
    if (s_recorder.playing) {
        g_pErrorConsole->Output("Input already playing back\n");
        return false;
    }
    if (s_recorder.recording) {
        g_pErrorConsole->Output("Input already recording, can't playback\n");
        return false;
    }
    s_recorder.playing = true;
    return true;
}

bool InputRecorder_PlayFrame()
{
    if (s_recorder.recording) {
        g_pErrorConsole->Output("Recording, can't playback frame\n");
        return false;
    }
    IBuffer* play = Buffer_GetFromIndex(s_recorder.playBuffer);
    if (play == nullptr) {
        g_pErrorConsole->Output("Unable to find PlayBuffer, can't playback frame\n");
        // Said once: there is nothing to play until another recording loads.
        s_recorder.playing = false;
        return false;
    }
    if (static_cast<int64_t>(play->Position()) >= static_cast<int64_t>(s_recorder.playSize) - kPlayTailBytes) {
        EndPlayback();
        return false;
    }
    PlayedFrame frame;
    Reader in(play);
    if (!ReadFrame(in, s_recorder.flags, &frame)) {
        // A recording cut short inside a frame ends where it breaks, without
        // half a frame applied.
        EndPlayback();
        return false;
    }
    ++s_recorder.frameCounter;
    ApplyFrame(frame, s_recorder.flags);
    return true;
}
