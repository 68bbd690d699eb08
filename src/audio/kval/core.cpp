#include "audio/kval/core.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "audio/kval/al_context.h"

namespace {
char g_lastError[1024];
std::vector<int32_t>* g_sourceNames = nullptr;
std::atomic<int64_t> g_tickTime{0};
std::atomic<uint32_t> g_defaultListenerMask{1};
}  // namespace

int Audio_SetError(int code, const char* format, ...)
{
    if (code == 0 || code == 8) return code;
    va_list args;
    va_start(args, format);
    vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
    return code;
}

const char* Audio_GetLastError() { return g_lastError; }

void Audio_CreateSources(int count)
{
    Audio_DeleteSources();
    g_sourceNames = new std::vector<int32_t>(static_cast<size_t>(count > 0 ? count : 0), 0);
    if (count > 0) kvalGenSources(count, g_sourceNames->data());
    KVAL_CHECK("Generating sources", "Audio_CreateSources");
}

void Audio_DeleteSources()
{
    if (!g_sourceNames) return;
    if (!g_sourceNames->empty()) {
        kvalDeleteSources(static_cast<int>(g_sourceNames->size()), g_sourceNames->data());
        KVAL_CHECK("Deleting sources", "Audio_DeleteSources");
    }
    delete g_sourceNames;
    g_sourceNames = nullptr;
}

bool Audio_SourceNamesExist() { return g_sourceNames != nullptr; }
int Audio_SourceCount() { return g_sourceNames ? static_cast<int>(g_sourceNames->size()) : 0; }
int32_t Audio_SourceName(int index)
{
    if (!g_sourceNames || index < 0 || index >= static_cast<int>(g_sourceNames->size())) return 0;
    return (*g_sourceNames)[static_cast<size_t>(index)];
}

void KVAL_SetTickTime(int64_t nanoseconds) { g_tickTime.store(nanoseconds); }
int64_t KVAL_TickTime() { return g_tickTime.load(); }
uint32_t KVAL_DefaultListenerMask() { return g_defaultListenerMask.load(); }
void KVAL_SetDefaultListenerMask(uint32_t mask) { g_defaultListenerMask.store(mask); }

void Noise_Init(AudioNoise* noise)
{
    GainRamp_Unlink(&noise->gain);
    *noise = AudioNoise();
    noise->listenerMask = KVAL_DefaultListenerMask();
}
