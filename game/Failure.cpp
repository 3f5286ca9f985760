/*
 * Sorts the exception being handled into an exit status and a message, and prints a message with
 * the program's prefix on each line.
 */
#include "game/Failure.h"

#include <exception>

#include "engine/core/DataError.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace haul {

Failure CurrentFailure() {
    try {
        // Rethrows to learn the type; with no exception being handled, this would call
        // std::terminate.
        throw;
    } catch (const DataError& e) {
        return {2, e.what()};
    } catch (const PlatformError& e) {
        return {1, std::string("cannot open the game's window: ") + e.what()};
    } catch (const std::exception& e) {
        return {1, std::string("stopped by an unexpected error: ") + e.what()};
    } catch (...) {
        return {1, "stopped by an unexpected error of no known kind"};
    }
}

void PrintFailure(const std::string& message, std::FILE* err) {
    // With <=, an empty message still prints one prefixed line.
    for (size_t start = 0; start <= message.size();) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::fprintf(err, "haul: %.*s\n", static_cast<int>(end - start), message.data() + start);
        start = end + 1;
    }
}

}  // namespace haul
