#include "game/CommandLine.h"

#include <charconv>
#include <cmath>

namespace haul {

namespace {
bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= min && out <= max;
}

// The whole text as a plain decimal number, in any locale.
bool ParseFloat(const std::string& s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out, std::chars_format::general);
    return ec == std::errc() && p == end && std::isfinite(out);
}
}  // namespace

const char* UsageText() {
    return "usage: haul [--headless] [--frames N] [--dt SECONDS] [--seed N] [--scene INDEX]\n"
           "            [--level N]\n"
           "            [--assets DIR] [--prefs PATH] [--script FILE]\n"
           "            [--screenshot DIR [--screenshot-at F,F,...]]\n"
           "            [--size W H] [--quality low|high] [--msaa N]\n"
           "            [--dump FILE [--dump-at FRAME]] [--summary] [--debug] [--watch]\n"
           "            [--autoplay [--runs N]] [--record FILE] [--replay FILE]\n"
           "            [--mute] [--audio-out FILE.wav] [--map FILE.png]\n"
           "       haul --check [--assets DIR]\n"
           "       haul --describe [markdown|json]\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            CommandLineError& error) {
    CommandLine cl;
    bool runsGiven = false, sceneGiven = false;
    auto fail = [&](std::string msg) -> std::optional<CommandLine> {
        error.message = std::move(msg);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return &args[++i];
        };
        long long n = 0;
        if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--summary") {
            cl.summary = true;
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--runs") {
            const std::string* v = value("N");
            if (!v || !ParseInt(*v, 1, 1000000, n)) return fail("--runs needs a positive integer");
            cl.runs = static_cast<int>(n);
            runsGiven = true;
        } else if (a == "--debug") {
            cl.debug = true;
        } else if (a == "--watch") {
            cl.watch = true;
        } else if (a == "--mute") {
            cl.mute = true;
        } else if (a == "--check") {
            cl.check = true;
        } else if (a == "--describe") {
            cl.describe = "markdown";
            if (i + 1 < args.size() && (args[i + 1] == "markdown" || args[i + 1] == "json"))
                cl.describe = args[++i];
            else if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                return fail("--describe prints markdown or json");
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--frames") {
            const std::string* v = value("N");
            if (!v || !ParseInt(*v, 1, 100000000, n))
                return fail("--frames needs a positive integer");
            cl.frames = static_cast<int>(n);
        } else if (a == "--dt") {
            const std::string* v = value("S");
            float f = 0;
            if (!v || !ParseFloat(*v, f) || f <= 0 || f > 1)
                return fail("--dt needs seconds between 0 and 1, for example 0.02");
            cl.dt = f;
        } else if (a == "--seed") {
            const std::string* v = value("N");
            if (!v || !ParseInt(*v, 0, 4294967295LL, n))
                return fail("--seed needs a non-negative integer");
            cl.seed = static_cast<uint32_t>(n);
        } else if (a == "--scene") {
            const std::string* v = value("I");
            if (!v || !ParseInt(*v, 0, 1000, n)) return fail("--scene needs a scene index");
            cl.scene = static_cast<int>(n);
            sceneGiven = true;
        } else if (a == "--level") {
            const std::string* v = value("N");
            if (!v || !ParseInt(*v, 1, 1000000, n))
                return fail("--level needs a level number from 1 to 1000000");
            cl.level = static_cast<int>(n);
        } else if (a == "--dump-at") {
            const std::string* v = value("FRAME");
            if (!v || !ParseInt(*v, 0, 100000000, n)) return fail("--dump-at needs a frame number");
            cl.dumpAt = static_cast<int>(n);
        } else if (a == "--screenshot-at") {
            const std::string* v = value("FRAMES");
            if (!v) return fail("--screenshot-at needs frame numbers, for example 1,60,120");
            size_t start = 0;
            while (start <= v->size()) {
                size_t comma = v->find(',', start);
                std::string part = v->substr(
                    start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!ParseInt(part, 0, 100000000, n))
                    return fail("--screenshot-at needs frame numbers, for example 1,60,120");
                cl.screenshotFrames.push_back(static_cast<int>(n));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--quality") {
            const std::string* v = value("TIER");
            if (!v || (*v != "low" && *v != "high")) return fail("--quality needs low or high");
            cl.quality = *v;
        } else if (a == "--msaa") {
            const std::string* v = value("N");
            if (!v || !ParseInt(*v, 0, 16, n))
                return fail("--msaa needs samples per pixel from 0 (none) to 16");
            cl.msaa = static_cast<int>(n);
        } else if (a == "--size") {
            long long w = 0, h = 0;
            if (i + 2 >= args.size() || !ParseInt(args[i + 1], 64, 8192, w) ||
                !ParseInt(args[i + 2], 64, 8192, h))
                return fail("--size needs a width and a height in pixels (64..8192)");
            i += 2;
            cl.width = static_cast<int>(w);
            cl.height = static_cast<int>(h);
            cl.sizeGiven = true;
        } else if (a == "--assets" || a == "--prefs" || a == "--script" || a == "--screenshot" ||
                   a == "--dump" || a == "--record" || a == "--replay" || a == "--audio-out" ||
                   a == "--map") {
            const std::string* v = value("PATH");
            if (!v || v->empty() || (*v)[0] == '-') return fail(a + " needs a path");
            std::string* target = a == "--assets"       ? &cl.assets
                                  : a == "--prefs"      ? &cl.prefs
                                  : a == "--script"     ? &cl.script
                                  : a == "--screenshot" ? &cl.screenshotDir
                                  : a == "--record"     ? &cl.recordPath
                                  : a == "--replay"     ? &cl.replayPath
                                  : a == "--audio-out"  ? &cl.audioOut
                                  : a == "--map"        ? &cl.mapPath
                                                        : &cl.dumpPath;
            *target = *v;
        } else {
            return fail("unknown argument '" + a + "'");
        }
    }
    if (cl.dumpAt && cl.dumpPath.empty()) return fail("--dump-at needs --dump FILE");
    if (runsGiven && !cl.autoplay) return fail("--runs needs --autoplay");
    // One source of input at a time.
    int inputs =
        (cl.autoplay ? 1 : 0) + (cl.script.empty() ? 0 : 1) + (cl.replayPath.empty() ? 0 : 1);
    if (inputs > 1) return fail("--autoplay, --script and --replay each give the input; pick one");
    if (!cl.replayPath.empty() && (cl.seed || cl.dt || cl.sizeGiven || sceneGiven))
        return fail(
            "--replay takes the seed, the frame deltas, the screen size and the scene "
            "from the recording; leave out --seed, --dt, --size and --scene");
    if (!cl.replayPath.empty() && cl.replayPath == cl.recordPath)
        return fail("--record would overwrite the recording that --replay reads");
    // The frame loop mixes a recording from the frames' times; a window's
    // device plays in real time instead.
    if (!cl.audioOut.empty() && !cl.headless) return fail("--audio-out needs --headless");
    if (!cl.screenshotFrames.empty() && cl.screenshotDir.empty())
        return fail("--screenshot-at needs --screenshot DIR");
    // Such a run would end before the dump and write nothing.
    if (cl.dumpAt && cl.frames && *cl.dumpAt > *cl.frames)
        return fail("--dump-at " + std::to_string(*cl.dumpAt) +
                    " comes after the last frame (--frames " + std::to_string(*cl.frames) + ")");
    return cl;
}

}  // namespace haul
