/*
 * Reads this process's memory use from Linux's /proc and returns it in bytes, or 0 when the file
 * cannot be opened or parsed.
 */
#include "engine/platform/ProcessMemory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace haul {

std::size_t ResidentMemoryBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    // The second statm field counts pages, not bytes: 1000 resident pages of 4096 bytes give
    // 4096000.
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t PeakResidentMemoryBytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::size_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            unsigned long v = 0;
            if (std::sscanf(line + 6, "%lu", &v) == 1) kb = v;
            break;
        }
    std::fclose(f);
    // The VmHWM line is in units of 1024 bytes; kb stays 0 if it was not found.
    return kb * 1024;
}

}  // namespace haul
