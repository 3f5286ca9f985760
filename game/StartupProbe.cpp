#include "game/StartupProbe.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace haul {

namespace {
double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

std::optional<double> MillisecondsSinceProcessStart() {
    if (const char* env = std::getenv("T0")) {
        std::string text = env;
        std::replace(text.begin(), text.end(), ',', '.');  // the locale's decimal point
        char* end = nullptr;
        double t0 = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && t0 > 0) return (Seconds(CLOCK_REALTIME) - t0) * 1e3;
    }
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name (field 2) may hold spaces; the fields restart after its ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) {
            double ticks = std::strtod(field.c_str(), nullptr);
            double perSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
            if (perSecond <= 0) return std::nullopt;
            return (Seconds(CLOCK_BOOTTIME) - ticks / perSecond) * 1e3;
        }
    return std::nullopt;
}

}  // namespace haul
