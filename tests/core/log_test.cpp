/*
 * Points the log at a file in a temporary folder, writes through Log, and compares the file with
 * the expected text. One test checks the line format and order, the other that a file of 5 MiB is
 * renamed with ".1" and a new one begun. The file and stderr settings belong to Log as a whole, so
 * both tests set them back before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogFile, AppendsLinesWithTheirLevel) {
    fs::path dir = fs::temp_directory_path() / ("haul-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "haul.log";
    fs::remove(file);
    Log::SetStderr(false);
    Log::SetFile(file.string());
    Log::Info("ForceApplied+(2.9, 0.0, -1.4)");
    Log::Error("Speed is very low increase it!");
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_EQ(ReadAll(file),
              "[info] ForceApplied+(2.9, 0.0, -1.4)\n[error] Speed is very low increase it!\n");
    fs::remove_all(dir);
}

TEST(LogFile, AnOversizedFileIsSetAsideAndANewOneStarted) {
    fs::path dir = fs::temp_directory_path() / ("haul-log-big-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "haul.log";
    {
        // The inner scope closes the stream, so all the bytes are written out before Log opens the
        // file.
        std::ofstream big(file);
        big << std::string(5u << 20, 'x');
    }
    Log::SetStderr(false);
    Log::SetFile(file.string());
    Log::Info("fresh");
    Log::SetFile("");
    Log::SetStderr(true);
    EXPECT_EQ(ReadAll(file), "[info] fresh\n");
    EXPECT_EQ(fs::file_size(dir / "haul.log.1"), 5u << 20);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace haul
