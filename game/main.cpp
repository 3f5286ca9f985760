#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/App.h"
#include "game/CommandLine.h"
#include "game/Tools.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    haul::CommandLineError error;
    auto cl = haul::ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "haul: %s\n%s", error.message.c_str(), haul::UsageText().c_str());
        return 2;
    }
    if (cl->help) {
        std::printf("%s", haul::HelpText().c_str());
        return 0;
    }
    if (haul::AsksForTool(*cl)) return haul::RunTool(*cl, stdout, stderr);
    auto app = std::make_unique<haul::App>(*cl);
    if (auto failed = app->Init()) return *failed;
    while (app->Frame()) {
    }
    return app->Shutdown();
}
