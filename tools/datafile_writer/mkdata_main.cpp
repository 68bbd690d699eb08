// brennik-mkdata: writes a game data file.
//
//   brennik-mkdata OUT [--omit TAG]... [--chunk TAG] [--form-delta N] [--version N]
//
// Without options it writes the default game. --omit leaves a chunk out,
// --chunk adds an empty chunk of any tag (an unknown one, say), --form-delta
// changes the container length (-1: one byte short), --version writes an
// older header.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datafile_writer.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT [--omit TAG]... [--chunk TAG]... [--form-delta N] [--version N]\n",
                     argv[0]);
        return 2;
    }
    brennik::datafile::DataFileWriter writer = brennik::datafile::DataFile_DefaultGame();
    for (int i = 2; i < argc; ++i) {
        const char* option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            std::fprintf(stderr, "%s needs a value\n", option);
            return 2;
        }
        ++i;
        if (std::strcmp(option, "--omit") == 0) writer.Omit(value);
        else if (std::strcmp(option, "--chunk") == 0 && std::strlen(value) == 4) writer.AddRawChunk(value, {0, 0, 0, 0});
        else if (std::strcmp(option, "--form-delta") == 0) writer.SetFormLengthDelta(std::atoi(value));
        else if (std::strcmp(option, "--version") == 0) writer.header.version = static_cast<uint8_t>(std::atoi(value));
        else {
            std::fprintf(stderr, "unknown option %s\n", option);
            return 2;
        }
    }
    std::string error;
    if (!writer.WriteFile(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
