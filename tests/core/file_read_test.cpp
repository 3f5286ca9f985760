// Reading a whole data file: regular files only, never blocking, with a size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/FileRead.h"
#include "support/HaulRun.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

class FileReadTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    testrun::TempDir dir_{"haul-read"};
};

TEST_F(FileReadTest, ReadsARegularFileWhole) {
    std::string bytes(100000, 'x');
    // A zero byte inside the data shows that the read goes by length: code that treated the bytes
    // as a C string would stop after 5 of the 100000.
    bytes[5] = '\0';
    std::ofstream(Path("a"), std::ios::binary) << bytes;
    std::string out;
    FileReadResult r = ReadRegularFile(Path("a"), out, 1 << 20);
    EXPECT_TRUE(r.ok()) << r.problem;
    EXPECT_EQ(out, bytes);
}

TEST_F(FileReadTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    fs::create_directories(dir_ / "folder");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
    // open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // Twice the limit of 1000 passed below. The same file is the parent in "big/under", and a
    // parent that is no folder gives ENOTDIR rather than ENOENT.
    std::ofstream(Path("big")) << std::string(2000, 'y');
    struct Case {
        std::string path;
        int error;
        std::string problem;
    } cases[] = {
        {Path("folder"), EISDIR, "is a folder, not a file"},
        {Path("fifo"), EINVAL, "is a FIFO, not a regular file"},
        {Path("big"), EFBIG, "is larger than 1000 bytes"},
        {Path("none"), ENOENT, "cannot be opened: No such file or directory"},
        {Path("big/under"), ENOTDIR, "cannot be opened: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A refusal must also clear what the caller's string held before.
        std::string out = "stale";
        FileReadResult r = ReadRegularFile(c.path, out, 1000);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace haul
