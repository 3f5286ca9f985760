/*
 * Turns a list of arguments into a CommandLine, driven by one table, kFlags, whose rows say how a
 * value is read, what range it has and which field it sets. ParseCommandLine looks up the row of
 * an argument, ReadValue consumes and checks the words after it, and the row's store writes the
 * field. Rules between flags are checked after the last argument, so they hold in whatever order
 * the flags come. The usage and help texts are built from the same rows, so a new row appears
 * there too.
 */
#include "game/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace haul {

namespace {
// from_chars stops at the first character it cannot use, so "12x" leaves p short of the end and is
// refused, as are "", "+5" and " 5". Too many digits for a long long give an error code, not a
// wrapped number. `out` may hold a number outside the range when the result is false.
bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= min && out <= max;
}

// The whole text as a plain decimal number, in any locale.
bool ParseFloat(const std::string& s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out, std::chars_format::general);
    // from_chars also reads "inf" and "nan" without an error, so isfinite has to turn them away.
    // The range is left to ReadValue.
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Comma-separated whole numbers, each in range; "" and "5," are refused.
bool ParseFrames(const std::string& s, long long min, long long max, std::vector<int>& out) {
    // The loop ends only from inside. "1,60" gives 1, moves start to 2, then gives 60 and finds no
    // comma. For "5," start equals the size, substr returns "" and ParseInt refuses it.
    for (size_t start = 0;;) {
        size_t comma = s.find(',', start);
        long long n = 0;
        if (!ParseInt(
                s.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                min, max, n))
            return false;
        // The cast loses nothing as long as the row's max fits an int, as 100000000 does. Numbers
        // before a bad one stay in `out`.
        out.push_back(static_cast<int>(n));
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Whether `word` is one of the '|'-separated words of `choices`.
bool IsChoice(std::string_view choices, std::string_view word) {
    for (size_t start = 0;;) {
        size_t bar = choices.find('|', start);
        // Whole words are compared, so "lo" does not pass for "low". At the last word bar is npos,
        // and substr takes the rest.
        if (choices.substr(start, bar == std::string_view::npos ? bar : bar - start) == word)
            return true;
        if (bar == std::string_view::npos) return false;
        start = bar + 1;
    }
}

using K = FlagValueKind;

// clang-format off
const Flag kFlags[] = {
    {.name = "--headless", .help = "no window: input from --script, --replay or the bot, time from --dt",
     .store = [](CommandLine& c, const FlagValue&) { c.headless = true; }},
    {.name = "--frames", .kind = K::Integer, .value = "N", .min = 1, .max = 100000000,
     .help = "quit after N frames", .problem = "--frames needs a positive integer",
     .store = [](CommandLine& c, const FlagValue& v) { c.frames = static_cast<int>(v.number); }},
    {.name = "--dt", .kind = K::Decimal, .value = "SECONDS", .min = 0, .max = 1,
     .help = "a fixed frame delta time",
     .problem = "--dt needs seconds between 0 and 1, for example 0.02",
     .store = [](CommandLine& c, const FlagValue& v) { c.dt = v.decimal; }},
    {.name = "--seed", .kind = K::Integer, .value = "N", .min = 0, .max = 4294967295LL,
     .help = "seed the random generator", .problem = "--seed needs a non-negative integer",
     .store = [](CommandLine& c, const FlagValue& v) { c.seed = static_cast<uint32_t>(v.number); }},
    {.name = "--scene", .kind = K::Integer, .value = "INDEX", .min = 0, .max = 1000,
     .help = "start in scene INDEX of the build: 0 loading and driving, 1 shop",
     .problem = "--scene needs a scene index",
     .store = [](CommandLine& c, const FlagValue& v) { c.scene = static_cast<int>(v.number); }},
    {.name = "--level", .kind = K::Integer, .value = "N", .min = 1, .max = 1000000,
     .help = "play level N; the kept level changes only when a finish moves on",
     .problem = "--level needs a level number from 1 to 1000000",
     .store = [](CommandLine& c, const FlagValue& v) { c.level = static_cast<int>(v.number); }},
    {.name = "--assets", .kind = K::Path, .value = "DIR", .help = "another assets folder",
     .store = [](CommandLine& c, const FlagValue& v) { c.assets = v.text; }},
    {.name = "--prefs", .kind = K::Path, .value = "PATH",
     .help = "the saved-progress file (default $XDG_DATA_HOME/haul/prefs.json, "
             "else ~/.local/share/haul/prefs.json)",
     .store = [](CommandLine& c, const FlagValue& v) { c.prefs = v.text; }},
    {.name = "--script", .kind = K::Path, .value = "FILE", .help = "scripted input, JSON lines",
     .store = [](CommandLine& c, const FlagValue& v) { c.script = v.text; }},
    {.name = "--screenshot", .kind = K::Path, .value = "DIR",
     .help = "render offscreen and write the frames as PNGs into DIR",
     .store = [](CommandLine& c, const FlagValue& v) { c.screenshotDir = v.text; }},
    {.name = "--screenshot-at", .kind = K::Frames, .value = "F,F,...", .min = 0, .max = 100000000,
     .help = "the frames --screenshot writes (default: the last of --frames, else every 60th)",
     .problem = "--screenshot-at needs frame numbers, for example 1,60,120",
     .store = [](CommandLine& c, const FlagValue& v) {
         // Appends, so a second --screenshot-at adds frames, where other flags given twice keep
         // the last value. Order and duplicates stay as typed.
         c.screenshotFrames.insert(c.screenshotFrames.end(), v.numbers.begin(), v.numbers.end());
     }},
    {.name = "--size", .kind = K::Size, .value = "W H", .min = 64, .max = 8192,
     .help = "screen size in pixels (headless default 1080x1920, window 540x960)",
     .problem = "--size needs a width and a height in pixels (64..8192)",
     .store = [](CommandLine& c, const FlagValue& v) {
         // ReadValue puts the width in number and the height in second. sizeGiven is needed
         // because width and height have defaults, and --replay must know whether the user chose a
         // size.
         c.width = static_cast<int>(v.number);
         c.height = static_cast<int>(v.second);
         c.sizeGiven = true;
     }},
    {.name = "--quality", .kind = K::Choice, .value = "low|high",
     .help = "the shading tier (default: low on software rasterisers and small GPUs, else high)",
     .problem = "--quality needs low or high",
     .store = [](CommandLine& c, const FlagValue& v) { c.quality = v.text; }},
    {.name = "--msaa", .kind = K::Integer, .value = "N", .min = 0, .max = 16,
     .help = "multisampling, N samples per pixel or 0 (default: off offscreen and on software "
             "rasterisers, else 4)",
     .problem = "--msaa needs samples per pixel from 0 (none) to 16",
     .store = [](CommandLine& c, const FlagValue& v) { c.msaa = static_cast<int>(v.number); }},
    {.name = "--dump", .kind = K::Path, .value = "FILE",
     .help = "the scene tree as JSON at the end, or at --dump-at",
     .store = [](CommandLine& c, const FlagValue& v) { c.dumpPath = v.text; }},
    {.name = "--dump-at", .kind = K::Integer, .value = "FRAME", .min = 0, .max = 100000000,
     .help = "the frame --dump writes at", .problem = "--dump-at needs a frame number",
     .store = [](CommandLine& c, const FlagValue& v) { c.dumpAt = static_cast<int>(v.number); }},
    {.name = "--summary", .help = "one JSON line about the run on stdout at the end",
     .store = [](CommandLine& c, const FlagValue&) { c.summary = true; }},
    {.name = "--debug", .help = "the debug panel and object inspector over scene 0",
     .store = [](CommandLine& c, const FlagValue&) { c.debug = true; }},
    {.name = "--watch", .help = "build the scene again when one of its files is saved",
     .store = [](CommandLine& c, const FlagValue&) { c.watch = true; }},
    {.name = "--autoplay", .help = "the bot plays whole runs, then the game quits",
     .store = [](CommandLine& c, const FlagValue&) { c.autoplay = true; }},
    {.name = "--runs", .kind = K::Integer, .value = "N", .min = 1, .max = 1000000,
     .help = "the whole runs --autoplay plays (default 1)",
     .problem = "--runs needs a positive integer",
     .store = [](CommandLine& c, const FlagValue& v) { c.runs = static_cast<int>(v.number); }},
    {.name = "--record", .kind = K::Path, .value = "FILE",
     .help = "write the run's input, frame deltas and state digests",
     .store = [](CommandLine& c, const FlagValue& v) { c.recordPath = v.text; }},
    {.name = "--replay", .kind = K::Path, .value = "FILE",
     .help = "play a recording back in place of the platform's input",
     .store = [](CommandLine& c, const FlagValue& v) { c.replayPath = v.text; }},
    {.name = "--mute", .help = "no sound this run (the kept sound setting stays as it is)",
     .store = [](CommandLine& c, const FlagValue&) { c.mute = true; }},
    {.name = "--audio-out", .kind = K::Path, .value = "FILE.wav",
     .help = "with --headless: the run's mixed sound as a WAV file, and FILE.wav.cues",
     .store = [](CommandLine& c, const FlagValue& v) { c.audioOut = v.text; }},
    {.name = "--map", .kind = K::Path, .value = "FILE.png",
     .help = "a top-down picture of scene 0's level, then the game quits",
     .store = [](CommandLine& c, const FlagValue& v) { c.mapPath = v.text; }},
    {.name = "--no-vibrate",
     .help = "no vibration this run (the kept vibration setting stays as it is)",
     .store = [](CommandLine& c, const FlagValue&) { c.noVibrate = true; }},
    {.name = "--check", .help = "list every problem of the assets at once, then stop",
     .store = [](CommandLine& c, const FlagValue&) { c.check = true; },
     .alone = "--check [--assets DIR]"},
    {.name = "--describe", .kind = K::MaybeChoice, .value = "markdown|json",
     .help = "print the registered components for designers, then stop",
     .problem = "--describe prints markdown or json",
     .store = [](CommandLine& c, const FlagValue& v) { c.describe = v.text; },
     .alone = "--describe [markdown|json]"},
    {.name = "--help", .help = "print this text, then stop",
     .store = [](CommandLine& c, const FlagValue&) { c.help = true; }, .alias = "-h",
     .alone = "--help"},
};
// clang-format on

const Flag* FindFlag(std::string_view arg) {
    // The match is exact, so "--frames=5" is no flag. The alias is tested for null first, since a
    // string_view cannot be compared with a null pointer.
    for (const Flag& f : kFlags)
        if (arg == f.name || (f.alias && arg == f.alias)) return &f;
    return nullptr;
}

// Reads the value of `flag` that follows args[i], moving i past it; false
// when it is missing or bad.
bool ReadValue(const Flag& flag, const std::vector<std::string>& args, size_t& i,
               FlagValue& value) {
    // i still stands on the flag itself here. Each value read moves it on, and the caller's ++i
    // then steps to the next flag.
    const bool more = i + 1 < args.size();
    switch (flag.kind) {
        case K::None:
            return true;
        case K::MaybeChoice:
            // The default is the first word: in "markdown|json" the bar is at 8, so the first 8
            // characters are taken.
            value.text = std::string(flag.value, std::string_view(flag.value).find('|'));
            // i moves only when the next word is a choice. In "--describe --assets", the second
            // word is left for the caller to read as a flag.
            if (more && IsChoice(flag.value, args[i + 1])) {
                value.text = args[++i];
                return true;
            }
            // A word that is not a flag was meant as the value.
            return !(more && !args[i + 1].empty() && args[i + 1][0] != '-');
        case K::Size:
            // Both words must be there before either is read. For --size 540 960 with i at 0, i
            // becomes 2, the width is args[1] and the height args[2].
            if (i + 2 >= args.size()) return false;
            i += 2;
            return ParseInt(args[i - 1], flag.min, flag.max, value.number) &&
                   ParseInt(args[i], flag.min, flag.max, value.second);
        // The kinds left over take exactly one word, fetched once below.
        default:
            break;
    }
    if (!more) return false;
    const std::string& text = args[++i];
    switch (flag.kind) {
        case K::Integer:
            return ParseInt(text, flag.min, flag.max, value.number);
        case K::Decimal:
            // The lower bound is excluded and the upper one included: --dt 0 is refused, --dt 1
            // accepted.
            return ParseFloat(text, value.decimal) && value.decimal > flag.min &&
                   value.decimal <= flag.max;
        case K::Frames:
            return ParseFrames(text, flag.min, flag.max, value.numbers);
        case K::Choice:
            value.text = text;
            return IsChoice(flag.value, text);
        case K::Path:
            value.text = text;
            // A leading '-' is taken for the next flag after a forgotten path, so "--dump --debug"
            // fails instead of naming a file "--debug". "./-x" still reaches a file named that
            // way.
            return !text.empty() && text[0] != '-';
        // None, MaybeChoice and Size have already returned from the first switch.
        default:
            return false;
    }
}

// "--frames N", "--quality low|high", "--describe [markdown|json]", "--headless".
std::string WithValue(const Flag& f) {
    // A switch keeps the default value "", which is never null, so reading its first character is
    // valid.
    if (!*f.value) return f.name;
    if (f.kind == K::MaybeChoice) return std::string(f.name) + " [" + f.value + "]";
    return std::string(f.name) + " " + f.value;
}

// `words` broken into lines of at most `width` after `column` spaces (the
// first line's start is already written); a longer word stands on its own.
std::string Wrapped(const std::string& words, size_t column, size_t width) {
    // `text` holds the finished lines with their indents, `line` the current one without its
    // indent, which is why column is added when measuring.
    std::string text, line;
    for (size_t start = 0; start < words.size();) {
        size_t space = words.find(' ', start);
        if (space == std::string::npos) space = words.size();
        const std::string word = words.substr(start, space - start);
        // With column 28 and width 80 a line holds up to 52 characters, the joining space
        // included. The empty test keeps a word that is too long from leaving a blank line before
        // it.
        if (!line.empty() && column + line.size() + 1 + word.size() > width) {
            text += line + "\n" + std::string(column, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = space + 1;
    }
    return text + line + "\n";
}
}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const Flag> CommandLineFlags() {
    return kFlags;
}

std::string FlagWithValue(const Flag& f) {
    return WithValue(f);
}

std::string UsageText() {
    // "usage: haul" is 11 characters long, so continued lines start their items under the first
    // one.
    const std::string indent(11, ' ');
    // `line` copies the last line of `text`, only to measure it.
    std::string text = "usage: haul", line = text;
    for (const Flag& f : kFlags) {
        // These flags are listed after the loop, each on its own usage line.
        if (f.alone) continue;
        std::string item = " [" + WithValue(f) + "]";
        if (line.size() + item.size() > 80) {
            text += "\n" + indent;
            line = indent;
        }
        text += item;
        line += item;
    }
    text += "\n";
    for (const Flag& f : kFlags)
        if (f.alone) text += std::string("       haul ") + f.alone + "\n";
    return text;
}

std::string HelpText() {
    std::string text = UsageText() + "\n";
    for (const Flag& f : kFlags) {
        std::string left = "  " + WithValue(f);
        if (f.alias) left += ", " + std::string(f.alias);
        std::string help = f.help;
        if (f.kind == K::Integer || f.kind == K::Frames || f.kind == K::Size)
            help += " (" + std::to_string(f.min) + ".." + std::to_string(f.max) + ")";
        else if (f.kind == K::Decimal)
            help += " (above " + std::to_string(f.min) + ", at most " + std::to_string(f.max) + ")";
        constexpr size_t kColumn = 28;
        // "  --frames N" has 12 characters and gets 16 spaces. "  --describe [markdown|json]" has
        // 28, which leaves no gap, so its help starts on the next line.
        text += left.size() < kColumn ? left + std::string(kColumn - left.size(), ' ')
                                      : left + "\n" + std::string(kColumn, ' ');
        text += Wrapped(help, kColumn, 80);
    }
    return text;
}

// `args` must leave out the program's name, since args[0] is looked up as a flag. `error` is
// written only on failure.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLineError& error) {
    CommandLine cl;
    // Needed for fields whose default equals a value one can type: --runs 1 and --scene 0 leave no
    // trace in `cl`.
    std::vector<const Flag*> given;
    auto fail = [&](std::string msg) -> std::optional<CommandLine> {
        error.message = std::move(msg);
        return std::nullopt;
    };
    // --help and --check do not end the loop, so a bad argument after them still fails.
    for (size_t i = 0; i < args.size(); ++i) {
        const Flag* flag = FindFlag(args[i]);
        if (!flag) return fail("unknown argument '" + args[i] + "'");
        // Made anew for each flag, so the numbers of one list do not run into the next.
        FlagValue value;
        if (!ReadValue(*flag, args, i, value))
            return fail(flag->kind == K::Path ? std::string(flag->name) + " needs a path"
                                              : std::string(flag->problem));
        flag->store(cl, value);
        given.push_back(flag);
    }
    // Compares the row's main name, so a flag given by its alias is found too.
    auto isGiven = [&](std::string_view name) {
        return std::any_of(given.begin(), given.end(),
                           [&](const Flag* f) { return name == f->name; });
    };
    // dumpAt is an optional, so frame 0 counts as given.
    if (cl.dumpAt && cl.dumpPath.empty()) return fail("--dump-at needs --dump FILE");
    if (isGiven("--runs") && !cl.autoplay) return fail("--runs needs --autoplay");
    // One source of input at a time.
    int inputs =
        (cl.autoplay ? 1 : 0) + (cl.script.empty() ? 0 : 1) + (cl.replayPath.empty() ? 0 : 1);
    if (inputs > 1) return fail("--autoplay, --script and --replay each give the input; pick one");
    // seed and dt are optionals too, so --seed 0 is also refused here. scene is a plain int, hence
    // isGiven.
    if (!cl.replayPath.empty() && (cl.seed || cl.dt || cl.sizeGiven || isGiven("--scene")))
        return fail(
            "--replay takes the seed, the frame deltas, the screen size and the scene "
            "from the recording; leave out --seed, --dt, --size and --scene");
    if (!cl.replayPath.empty() && cl.replayPath == cl.recordPath)
        return fail("--record would overwrite the recording that --replay reads");
    // The frame loop mixes a recording from the frames' times; a window's
    // device plays in real time instead.
    if (!cl.audioOut.empty() && !cl.headless) return fail("--audio-out needs --headless");
    // The other way round is allowed: --screenshot alone uses the default frames.
    if (!cl.screenshotFrames.empty() && cl.screenshotDir.empty())
        return fail("--screenshot-at needs --screenshot DIR");
    // Such a run would end before the dump and write nothing.
    if (cl.dumpAt && cl.frames && *cl.dumpAt > *cl.frames)
        return fail("--dump-at " + std::to_string(*cl.dumpAt) +
                    " comes after the last frame (--frames " + std::to_string(*cl.frames) + ")");
    return cl;
}

}  // namespace haul
