#pragma once
// The game program in-process, started from command-line words as main
// starts it, for tests that drive its frames one by one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/App.h"
#include "game/CommandLine.h"
#include "support/HaulRun.h"

namespace haul::testrun {

// A temp folder of its own and the log kept off the terminal while the test runs.
class AppFixture : public ::testing::Test {
  protected:
    explicit AppFixture(const std::string& prefix) : dir_(prefix) { Log::SetStderr(false); }
    ~AppFixture() override {
        app_.reset();
        Log::SetStderr(true);
        Log::SetFile("");
    }

    // Parses `args` as the command line and initialises the program from it.
    void Launch(const std::vector<std::string>& args) {
        CommandLineError error;
        auto cl = ParseCommandLine(args, error);
        ASSERT_TRUE(cl) << error.message;
        app_ = std::make_unique<App>(*cl);
        ASSERT_FALSE(app_->Init()) << app_->failure();
    }

    TempDir dir_;
    std::unique_ptr<App> app_;
};

}  // namespace haul::testrun
