// Shared pieces of the runner tests: a capture of every console text, and a
// fixture that gives each test a fresh start-up state (built-in table,
// variable names, loader state) and puts the process-wide switches back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datafile_writer.h"
#include "runner/data_file.h"
#include "support/runtime_fixture.h"

class CRoom;

namespace brennik::test {

// Every console text while alive (the debug console is switched on).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    const std::string& Text() const;
    bool Contains(const std::string& piece) const { return Text().find(piece) != std::string::npos; }
    int Count(const std::string& piece) const;
    void Clear();
};

class RunnerTest : public RuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs both passes over a built file kept alive by the fixture.
    LoadResult FirstPass(const std::vector<uint8_t>& file);
    LoadResult SecondPass();
    // Both passes; the second's result (or the first's when it failed).
    LoadResult Load(const datafile::DataFileWriter& writer);

    std::vector<uint8_t> m_file;
};

// A small game: header, options, one global script using two built-ins and
// two variables.
datafile::DataFileWriter SmallGame();

// Makes a running copy of stored room `index` current, creates its layers'
// run-time state and runs its instances' pre-create and create events, as a
// room change does; the caller owns the copy.
CRoom* EnterRoomCopy(int32_t index);

uint32_t ReadU32(const std::vector<uint8_t>& file, uint32_t offset);
void WriteU32(std::vector<uint8_t>& file, uint32_t offset, uint32_t value);

}  // namespace brennik::test
