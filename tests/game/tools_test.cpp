// `--check` and `--describe` set the game up before they answer; a set-up
// that fails (a bad drawing in the built-in content) ends them as it ends a
// run: the message after "haul: " on stderr, the run's exit status, nothing
// on stdout, and no exception out of the program.
#include "game/Tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/data/Icons.h"

namespace haul {
namespace {

std::string Contents(std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    return text;
}

void RegisterWithABadDrawing() {
    RegisterAllComponents();
    UseIconDrawings(R"({"icons": {"crate": {"layers": []}}})", "icons.json");
}

void RegisterWithAnUnexpectedError() {
    throw std::runtime_error("out of luck");
}

TEST(ToolFlags, AFailedSetUpEndsWithTheRunsMessageAndStatus) {
    struct Case {
        const char* flag;
        void (*registration)();
        int status;
        const char* err;
    };
    const std::string badDrawing =
        "haul: icons.json: icons.crate.layers: expected a list of layers, found array []\n";
    const std::string unexpected = "haul: stopped by an unexpected error: out of luck\n";
    const Case cases[] = {
        {"--check", RegisterWithABadDrawing, 2, badDrawing.c_str()},
        {"--describe", RegisterWithABadDrawing, 2, badDrawing.c_str()},
        {"--check", RegisterWithAnUnexpectedError, 1, unexpected.c_str()},
        {"--describe", RegisterWithAnUnexpectedError, 1, unexpected.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        CommandLineError error;
        auto cl = ParseCommandLine({c.flag, "--assets", HAUL_TEST_ASSETS}, error);
        ASSERT_TRUE(cl) << error.message;
        ASSERT_TRUE(AsksForTool(*cl));
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        int status = -1;
        EXPECT_NO_THROW(status = RunTool(*cl, out, err, c.registration));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Contents(err), c.err);
        EXPECT_EQ(Contents(out), "");
        std::fclose(out);
        std::fclose(err);
    }
    // The game's own registration answers as before.
    CommandLineError error;
    auto cl = ParseCommandLine({"--describe"}, error);
    ASSERT_TRUE(cl);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(RunTool(*cl, out, err), 0);
    EXPECT_NE(Contents(out).find("### Rigidbody\n"), std::string::npos);
    EXPECT_EQ(Contents(err), "");
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace haul
