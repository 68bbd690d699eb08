// brennik-mkgame: writes the game's data file from the game's lists and its
// compiled-script table.
//
//   brennik-mkgame OUT [REPORT]
//
// A failed check names the fault and writes nothing. REPORT, when given,
// receives the "not yet written" list.
#include <cstdio>
#include <fstream>
#include <string>

#include "game_data.h"
#include "runtime/script_api.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT [REPORT]\n", argv[0]);
        return 2;
    }
    const CompiledCodeDescriptor* code = bsl::RegisterGame();
    brennik::datafile::DataFileWriter writer;
    game::BuildReport report;
    const bool ok = game::GameData_Build(*code, &writer, &report);
    const std::string text = game::GameData_ReportText(report);
    if (!ok) {
        std::fprintf(stderr, "%s", text.c_str());
        return 1;
    }
    if (argc == 3) {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    }
    std::string error;
    if (!writer.WriteFile(argv[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
