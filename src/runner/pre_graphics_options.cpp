#include "runner/pre_graphics_options.h"

#include <cstdlib>

#include "data/ini/ini_file.h"

namespace {
constexpr const char* kWindows = "Windows";

// The key read as an integer; false when it is absent.
bool ReadInteger(const IniFile* ini, const char* key, int32_t* out)
{
    const char* text = ini->FindKey(kWindows, key);
    if (text == nullptr) return false;
    *out = std::atoi(text);
    return true;
}
}  // namespace

void Options_ReadPreGraphics(const IniFile* ini, PreGraphicsOptions* options, PreGraphicsLibraryLoader loader)
{
    if (ini == nullptr || options == nullptr) return;

    if (loader != nullptr) {
        ini->ForEachSection([&](const IniFile::Section& section) {
            auto file = section.keys.find("PreGraphicsInitFile");
            if (file == section.keys.end()) return;
            auto argument = section.keys.find("PreGraphicsInitArg");
            const char* text = argument != section.keys.end() ? argument->second.value.c_str() : "";
            loader(file->second.value.c_str(), "PreGraphicsInitialisation", text);
        });
    }

    int32_t value = 0;
    if (!options->commandLineVertexBufferMethod && ReadInteger(ini, "VertexBufferMethod", &value)) {
        switch (value) {
        case 0:
            options->firstVertexBufferMode = true;
            options->multiVertexBufferMode = false;
            break;
        case 1:
            options->firstVertexBufferMode = false;
            options->multiVertexBufferMode = false;
            break;
        case 2:
            options->firstVertexBufferMode = false;
            options->multiVertexBufferMode = true;
            break;
        default:
            break;
        }
    }
    if (!options->commandLineManualVSync && ReadInteger(ini, "AlternateSyncMethod", &value) && value != 0)
        options->manualVSync = true;
    if (!options->commandLineSleepMargin && ReadInteger(ini, "SleepMargin", &value))
        options->sleepMargin = value < 0 ? 0 : value;
}

void Options_PlatformHook(const IniFile*) {}
