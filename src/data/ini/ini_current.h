// The current INI: the one INI file that the ini_* built-ins work on, opened
// from a file or from text and kept until the next open or close. Changes
// reach the file when the INI is closed or replaced (or flushed through the
// "SYSTEM_COMMAND" section); a program that ends with an INI open does not
// write it.
//
// Using the current INI while none is open raises "Trying to read from
// undefined INI file", "Trying to write to undefined INI file" or "Trying to
// change undefined INI file"; the functions then give their neutral result.
#pragma once

#include <string>

class IniFile;

// The current INI, or null.
IniFile* Ini_Current();

// Closes the current INI (writing it when dirty) and opens the named file in
// its place; an empty or missing name does nothing.
void Ini_Open(const char* name);
// Closes the current INI (writing it when dirty) and opens the text (null
// counts as empty) as the current INI, which has no file.
void Ini_OpenFromString(const char* text);
// Writes the current INI when dirty, destroys it and gives its text in
// `text`; false, with `text` empty, when none is open.
bool Ini_Close(std::string* text);
// Forgets the current INI without writing it (the end of the program).
void Ini_Reset();

// The stored text, or null when the key is absent.
const char* Ini_ReadString(const char* section, const char* key);
// The stored text read as a number (atof), or the default when absent.
double Ini_ReadReal(const char* section, const char* key, double defaultValue);
bool Ini_WriteString(const char* section, const char* key, const char* value);
// Stores the real printed with "%f" (1 is stored as 1.000000); the result of
// IniFile::SetValue.
bool Ini_WriteReal(const char* section, const char* key, double value);
bool Ini_KeyExists(const char* section, const char* key);
bool Ini_SectionExists(const char* section);
bool Ini_DeleteKey(const char* section, const char* key);
bool Ini_DeleteSection(const char* section);
