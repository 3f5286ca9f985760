#include "game/Tools.h"

#include <string>

#include "engine/data/Describe.h"
#include "game/Check.h"
#include "game/Failure.h"

namespace haul {

bool AsksForTool(const CommandLine& cl) {
    return cl.check || !cl.describe.empty();
}

int RunTool(const CommandLine& cl, std::FILE* out, std::FILE* err, void (*registerComponents)()) {
    try {
        registerComponents();
        if (cl.check) return RunCheck(cl.assets, out);
        std::string text =
            cl.describe == "json" ? DescribeComponentsJson() : DescribeComponentsMarkdown();
        std::fwrite(text.data(), 1, text.size(), out);
        return 0;
    } catch (...) {
        Failure failure = CurrentFailure();
        PrintFailure(failure.message, err);
        return failure.status;
    }
}

}  // namespace haul
