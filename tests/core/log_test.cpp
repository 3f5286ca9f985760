/*
 * Checks the file side of the logger: lines carry their level, and a file grown too large is moved
 * to a ".1" name beside it before a new one is begun. The log's file and its stderr switch belong
 * to the whole process, so each test sets both, logs, and sets them back before it reads the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFile, AppendsLinesWithTheirLevel) {
    const testrun::TempDir dir("haul-log");
    fs::path file = dir.path() / "haul.log";
    Log::SetStderr(false);
    Log::SetFile(file.string());
    Log::Info("ForceApplied+(2.9, 0.0, -1.4)");
    Log::Error("Speed is very low increase it!");
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_EQ(ReadAll(file),
              "[info] ForceApplied+(2.9, 0.0, -1.4)\n[error] Speed is very low increase it!\n");
}

TEST(LogFile, AnOversizedFileIsSetAsideAndANewOneStarted) {
    const testrun::TempDir dir("haul-log-big");
    fs::path file = dir.path() / "haul.log";
    {
        // The block closes the stream, so all 5 * 1048576 = 5242880 bytes are written before
        // SetFile meets the file.
        std::ofstream big(file);
        big << std::string(5u << 20, 'x');
    }
    Log::SetStderr(false);
    Log::SetFile(file.string());
    Log::Info("fresh");
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_EQ(ReadAll(file), "[info] fresh\n");
    EXPECT_EQ(fs::file_size(dir.path() / "haul.log.1"), 5u << 20);
}

}  // namespace
}  // namespace haul
