#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Describe.h"
#include "game/App.h"
#include "game/Check.h"
#include "game/CommandLine.h"
#include "game/Game.h"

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
    if (cl->check) return haul::RunCheck(cl->assets, stdout);
    if (!cl->describe.empty()) {
        haul::RegisterAllComponents();
        std::string text = cl->describe == "json" ? haul::DescribeComponentsJson()
                                                  : haul::DescribeComponentsMarkdown();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    auto app = std::make_unique<haul::App>(*cl);
    if (auto failed = app->Init()) return *failed;
    while (app->Frame()) {
    }
    return app->Shutdown();
}
