#include "data/zip/zip_builtins.h"

#include "data/files/file_sandbox.h"
#include "data/zip/zip_extract.h"
#include "runtime/builtin_args.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

// The archive is read from the save area when it is there, else from the
// bundle, else named in the save area (where opening it then fails).
void Zip_ResolveArchivePath(const char* name, char* out, size_t capacity)
{
    if (File_ExistsInSaveArea(name)) File_SaveAreaPath(out, capacity, name);
    else if (File_ExistsInBundle(name)) File_BundlePath(out, capacity, name);
    else File_SaveAreaPath(out, capacity, name);
}

BUILTIN(F_ZipUnzip)
{
    const char* name = KVGS(args, 0);
    const char* folder = KVGS(args, 1);
    char archive[FILE_PATH_BUFFER];
    char destination[FILE_PATH_BUFFER];
    Zip_ResolveArchivePath(name, archive, sizeof archive);
    File_SaveAreaPath(destination, sizeof destination, folder);
    // A destination the sandbox refuses extracts nothing.
    const int32_t count = destination[0] != '\0' ? Zip_Unzip(archive, destination) : 0;
    RValue_SetReal(result, count);
}

void Zip_RegisterBuiltins() { Function_Add("zip_unzip", F_ZipUnzip, 2, true); }
