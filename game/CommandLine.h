#pragma once
#include <cstdint>
#include <optional>
#include <span>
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
    // No vibration this run; the kept setting stays as it is.
    bool noVibrate = false;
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

// What a flag's value is read as.
enum class FlagValueKind {
    None,         // a switch
    Integer,      // a whole number from min to max
    Decimal,      // a decimal number above min and at most max
    Frames,       // whole numbers from min to max, separated by commas
    Size,         // two whole numbers from min to max
    Choice,       // one of the words of the value's name ("low|high")
    MaybeChoice,  // one of those words may follow; without one, the first
    Path,         // a path: not empty, not starting with '-'
};

// A flag's value as its kind reads it.
struct FlagValue {
    long long number = 0, second = 0;  // Integer; Size's width and height
    float decimal = 0;
    std::vector<int> numbers;  // Frames
    std::string text;          // Choice, MaybeChoice, Path
};

// One flag of the command line: how its value is read, what it sets, and
// what --help says of it.
struct Flag {
    const char* name;
    FlagValueKind kind = FlagValueKind::None;
    const char* value = "";  // the value as the usage names it ("N", "DIR", "low|high")
    long long min = 0, max = 0;
    const char* help = "";
    // The message for a missing or bad value; a path's is "<name> needs a path".
    const char* problem = "";
    void (*store)(CommandLine&, const FlagValue&) = nullptr;
    const char* alias = nullptr;  // another name ("-h")
    // A flag that makes a run of its own has a usage line of its own.
    const char* alone = nullptr;
};

// Every flag, in the order the usage lists them.
std::span<const Flag> CommandLineFlags();
// The flag as the usage and --help write it: "--frames N", "--quality low|high",
// "--describe [markdown|json]", "--headless".
std::string FlagWithValue(const Flag& f);

struct CommandLineError {
    std::string message;
};

// Parses argv; on a bad or unknown argument returns the error instead.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLineError& error);
// The ways to call the program, one flag in brackets after another.
std::string UsageText();
// The usage, then each flag with its value, its range and what it does.
std::string HelpText();

}  // namespace haul
