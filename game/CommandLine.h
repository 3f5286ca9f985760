#pragma once
#include <optional>
#include <string>
#include <vector>

namespace haul {

struct CommandLine {
    bool headless = false;
    std::optional<int> frames;  // quit after this many frames
    std::optional<float> dt;    // fixed delta time
    std::optional<uint32_t> seed;
    int scene = 0;
    std::optional<int> level;  // play this level; the kept one changes only at a finish
    std::string assets;        // empty: the built-in assets folder
    std::string prefs;         // empty: the default preference file
    std::string script;
    std::string screenshotDir;
    std::vector<int> screenshotFrames;  // empty: the last frame (or every 60 without --frames)
    std::string dumpPath;
    std::optional<int> dumpAt;
    bool summary = false;
    bool debug = false;    // the debug panel over scene 0
    bool watch = false;    // reload the scene when its files are saved
    bool mute = false;     // no sound this run; the kept setting stays as it is
    std::string audioOut;  // headless: the run's mixed sound as a 16-bit WAV file
    std::string mapPath;   // a top-down picture of scene 0's level, then the run ends
    int width = 540, height = 960;
    bool sizeGiven = false;
    std::string quality;      // "low" or "high"; empty: the device chooses
    std::optional<int> msaa;  // samples per pixel, 0 for none; none: the device and mode choose
    bool help = false;
    bool autoplay = false;  // the bot plays
    int runs = 1;           // its whole runs before it stops
    std::string recordPath;
    std::string replayPath;
    bool check = false;    // list every problem of the assets and stop
    std::string describe;  // "markdown" or "json": print the registered components and stop
};

struct CommandLineError {
    std::string message;
};

// Parses argv; on a bad or unknown argument returns the error instead.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLineError& error);
const char* UsageText();

}  // namespace haul
