#include "data/ini/ini_current.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/ini/ini_file.h"
#include "runtime/error.h"

namespace {

std::unique_ptr<IniFile> s_current;

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

// The current INI, or null after raising the text.
IniFile* Require(const char* error)
{
    if (s_current == nullptr) Error_Raise("%s", error);
    return s_current.get();
}

void CloseCurrent()
{
    if (s_current == nullptr) return;
    // Taken out first, so that a new INI is never written over by an old one.
    std::unique_ptr<IniFile> closing = std::move(s_current);
    closing->ToText(true);
}

}  // namespace

IniFile* Ini_Current() { return s_current.get(); }

void Ini_Open(const char* name)
{
    if (name == nullptr || *name == '\0') return;
    CloseCurrent();
    s_current = std::make_unique<IniFile>(name, true, false);
}

void Ini_OpenFromString(const char* text)
{
    CloseCurrent();
    auto ini = std::make_unique<IniFile>();
    ini->OpenFromText(text);
    s_current = std::move(ini);
}

bool Ini_Close(std::string* text)
{
    text->clear();
    if (s_current == nullptr) return false;
    std::unique_ptr<IniFile> closing = std::move(s_current);
    *text = closing->ToText(true);
    return true;
}

void Ini_Reset() { s_current.reset(); }

const char* Ini_ReadString(const char* section, const char* key)
{
    IniFile* ini = Require(kReadError);
    return ini != nullptr ? ini->FindKey(section, key) : nullptr;
}

double Ini_ReadReal(const char* section, const char* key, double defaultValue)
{
    IniFile* ini = Require(kReadError);
    const char* text = ini != nullptr ? ini->FindKey(section, key) : nullptr;
    return text != nullptr ? std::atof(text) : defaultValue;
}

bool Ini_WriteString(const char* section, const char* key, const char* value)
{
    IniFile* ini = Require(kWriteError);
    return ini != nullptr && ini->SetValue(section, key, value);
}

bool Ini_WriteReal(const char* section, const char* key, double value)
{
    IniFile* ini = Require(kWriteError);
    if (ini == nullptr) return false;
    // The largest double prints as 316 characters with "%f".
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return ini->SetValue(section, key, text);
}

bool Ini_KeyExists(const char* section, const char* key)
{
    IniFile* ini = Require(kReadError);
    return ini != nullptr && ini->FindKey(section, key) != nullptr;
}

bool Ini_SectionExists(const char* section)
{
    IniFile* ini = Require(kReadError);
    return ini != nullptr && ini->FindSection(section) != nullptr;
}

bool Ini_DeleteKey(const char* section, const char* key)
{
    IniFile* ini = Require(kChangeError);
    return ini != nullptr && ini->DeleteKey(section, key);
}

bool Ini_DeleteSection(const char* section)
{
    IniFile* ini = Require(kChangeError);
    return ini != nullptr && ini->DeleteSection(section);
}
