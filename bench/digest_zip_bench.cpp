// SHA-1 and MD5 of 1 MiB fed in file-sized chunks, and zip_unzip of an
// archive of 1,000 small entries into a temporary save area.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/buffers/buffer_codecs.h"
#include "data/files/file_roots.h"
#include "data/maths/sha1.h"
#include "data/zip/zip_extract.h"

namespace {

std::vector<uint8_t> MiB()
{
    std::vector<uint8_t> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
}

void BM_Sha1OneMiB(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MiB();
    for (auto _ : state) {
        Sha1Context c;
        Sha1_Begin(&c);
        for (size_t at = 0; at < bytes.size(); at += 2048) Sha1_Add(&c, bytes.data() + at, 2048);
        Sha1_Finish(&c);
        benchmark::DoNotOptimize(c.hash[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha1OneMiB);

void BM_Md5OneMiB(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MiB();
    for (auto _ : state) {
        Md5Digest digest;
        for (size_t at = 0; at < bytes.size(); at += 2048) digest.Add(bytes.data() + at, 2048);
        benchmark::DoNotOptimize(digest.FinishHex());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5OneMiB);

void BM_UnzipThousandEntries(benchmark::State& state)
{
    char pattern[] = "/tmp/brennik-zip-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path root(pattern);
    const std::string archive = (root / "many.zip").string();
    std::vector<std::string> contents(1000);
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < 1000; ++i) {
        contents[i] = "entry " + std::to_string(i) + " of a small archive";
        zip_file_add(z, ("d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt").c_str(),
                     zip_source_buffer(z, contents[i].data(), contents[i].size(), 0), 0);
    }
    zip_close(z);
    FileRoots_OverrideSaveDirectory((root / "save").c_str());
    const std::string destination = (root / "save" / "out").string();
    for (auto _ : state) benchmark::DoNotOptimize(Zip_Unzip(archive.c_str(), destination.c_str()));
    FileRoots_Reset();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_UnzipThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace
