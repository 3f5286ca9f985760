// The bad-input catalogue: every row of docs/BAD-INPUT.md is a run of the real
// program on the input it describes, which must end with the exit status and
// the message the row gives, never with a crash or a hang. The document holds
// the expected outcomes; this file holds how each input is made, under the
// same case name, and the two lists must name the same cases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/HaulRun.h"

namespace {

namespace fs = std::filesystem;

// The assets macro must be a string literal, because it is joined to the rest of the path at
// compile time. The path climbs out of the assets folder and into the docs folder beside it.
const char* const kDoc = HAUL_TEST_ASSETS "/../docs/BAD-INPUT.md";

std::string ReadText(const fs::path& path) {
    return haul::testrun::ReadFile(path);
}

// Makes missing parent folders first, so a case can write to a nested path in an empty folder. An
// existing file is replaced whole, which lets a case overwrite one file of the copied assets.
// Binary mode keeps the bytes as given.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One row of the document's table.
struct Expected {
    // No process exits with -1, so an entry that was never filled in cannot pass for an expected
    // status.
    int status = -1;
    std::string message;  // appears on stderr, or in the run's log for a run that goes on
};

// Rows look like: | `case-name` | what is fed | 2 | `message` |
std::map<std::string, Expected> ReadCatalogue() {
    // Keyed by the case name without its backticks. A name that stood in two rows would keep the
    // later one.
    std::map<std::string, Expected> rows;
    std::istringstream in(ReadText(kDoc));
    std::string line;
    while (std::getline(in, line)) {
        // Only data rows open with a bar, a space and a backtick, so the table's heading, its rule
        // and the surrounding prose are passed over.
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        // Starts just past the leading bar, so the first cell keeps one space in front, which
        // unquote removes.
        size_t start = 1;
        // A cell ends at a bar with a space on both sides. The same three characters inside a
        // message, or a space after the row's closing bar, would give a fifth cell and fail the
        // count below.
        for (size_t bar; (bar = line.find(" | ", start)) != std::string::npos; start = bar + 3)
            cells.push_back(line.substr(start, bar - start));
        // The last cell is followed by a closing bar with nothing after it, which the loop does
        // not match, so it is cut here at the last space and bar.
        cells.push_back(line.substr(start, line.rfind(" |") - start));
        // Strips leading spaces, then one pair of backticks if both ends have one: "
        // `frames-zero`" becomes "frames-zero". Backticks further inside a message stay.
        auto unquote = [](std::string s) {
            while (!s.empty() && s.front() == ' ') s.erase(0, 1);
            if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
            return s;
        };
        if (cells.size() != 4) {
            ADD_FAILURE() << "a catalogue row needs 4 cells: " << line;
            continue;
        }
        // std::stoi skips leading spaces but throws if the status cell does not begin with a
        // number.
        rows[unquote(cells[0])] = {std::stoi(cells[2]), unquote(cells[3])};
    }
    return rows;
}

// A case folder: the program runs inside it, so every path it prints is short
// and the same on every machine.
struct CaseDir {
    fs::path root;
    // Paths are relative to the case folder, the same way the program sees them when it runs
    // there.
    void Write(const std::string& relative, const std::string& text) const {
        WriteText(root / relative, text);
    }
    // assets/ with one scene and the real project settings.
    void Scene(const std::string& sceneText) const {
        // The build list names bad.json alone, so it is scene 0 and any other index is outside the
        // build. A case that wants its own project.json or build.json must write it after this
        // call, or it is overwritten here.
        Write("assets/project.json", ReadText(fs::path(HAUL_TEST_ASSETS) / "project.json"));
        Write("assets/scenes/build.json", R"({"scenes": ["scenes/bad.json"]})");
        Write("assets/scenes/bad.json", sceneText);
    }
    // The game's own assets, copied so a case can change one file.
    void RealAssets() const {
        // Must come before the case writes anything under assets/: without an overwrite option,
        // copying onto a file that already exists throws.
        fs::copy(HAUL_TEST_ASSETS, root / "assets", fs::copy_options::recursive);
    }
};

// Gives an empty string when n is zero or less. Used to build nesting far deeper than anyone would
// write by hand.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Puts the text into a scene that holds one object. `components` is a list of component objects
// separated by commas and may be empty. `extra` follows the name directly, so it must bring its
// own leading comma: ", \"scale\": 0" gives {"name": "Thing", "scale": 0, "components": [...]}.
std::string OneObject(const std::string& components, const std::string& extra = "") {
    return R"({"objects": [{"name": "Thing")" + extra + R"(, "components": [)" + components +
           "]}]}";
}

// Level 2 of the game's own assets replaced by a road of four straights
// from the yard with `more` after them; played with --level 2.
std::function<void(const CaseDir&)> LevelTwo(const std::string& more) {
    // `more` is captured by value because the returned function is called long after the argument
    // is gone.
    return [more](const CaseDir& d) {
        d.RealAssets();
        std::string children;
        // The straights stand at z = -21, -11, -1 and 9, ten apart. The next place in that step is
        // 19, and the cases below set their end piece at 23, except the one that moves it to 30.
        // Each straight is followed by a comma, so `more` must hold at least one object and must
        // not start with a comma.
        for (int i = 0; i < 4; ++i)
            children += R"({"template": "templates/road/straight.json", "name": "Straight)" +
                        std::to_string(i) + R"(", "position": [0, 0, )" +
                        std::to_string(-21 + 10 * i) + "]}, ";
        // Replaces the level file that RealAssets has just copied, so the two calls cannot change
        // places.
        d.Write("assets/levels/02.json",
                R"({"object": {"name": "Level", "children": [)" + children + more + "]}}");
    };
}

// One row of the table below. The test calls `make` to fill the case folder, then builds the
// command line from the two flags and `args`, and looks up the expected outcome by `name`.
struct Case {
    std::string name;
    // These go last on the command line, so some cases repeat a flag the test has already given,
    // such as --frames or --prefs.
    std::vector<std::string> args;  // besides --headless --frames 30 --dt 0.02 --prefs p/prefs.json
    // Returns nothing because ASSERT macros, which some cases use, can only leave a function that
    // returns void.
    std::function<void(const CaseDir&)> make;
    // False for the cases that name their own assets folder in `args`.
    bool assets = true;     // pass --assets assets
    bool fixedStep = true;  // pass --dt 0.02 (a replay takes its deltas from the recording)
};

// Shown by name in test output.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Rows give name, args, make and then the two flags, which stay true when left out. Building the
// list touches no files, since each `make` runs only inside its own test, so the list can also be
// built just to read the names.
std::vector<Case> Cases() {
    // A sound collider for the scale cases, so that the scale is the one odd value in the scene.
    // The lambdas copy it because they outlive this function.
    const std::string items = R"({"type": "BoxCollider", "size": [1, 1, 1]})";
    return {
        // Flags
        {"unknown-flag", {"--bogus"}, [](const CaseDir& d) { d.RealAssets(); }},
        {"frames-zero", {"--frames", "0"}, [](const CaseDir& d) { d.RealAssets(); }},
        {"dt-not-a-number", {"--dt", "nan"}, [](const CaseDir& d) { d.RealAssets(); }},
        {"scene-not-built",
         {"--scene", "7"},
         [](const CaseDir& d) { d.Scene(R"({"objects": []})"); }},
        {"assets-missing", {"--assets", "nowhere"}, [](const CaseDir&) {}, false},
        {"script-missing", {"--script", "none.jsonl"}, [](const CaseDir& d) { d.RealAssets(); }},
        {"script-folder",
         {"--script", "sdir"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The path exists but is a folder, so a check for existence alone would accept it as
             // a script.
             fs::create_directories(d.root / "sdir");
         }},
        {"prefs-parent-is-file",
         {"--prefs", "pf/prefs.json"},
         [](const CaseDir& d) {
             d.RealAssets();
             // A regular file sits where the preferences need a folder, so that folder cannot be
             // created.
             d.Write("pf", "a file");
         }},
        {"prefs-fifo",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // mkfifo does not create parent folders, so p/ has to be there first. Opening a FIFO
             // for reading normally waits until something opens it for writing. Nothing does here,
             // so a program that just opened it would run into the time limit.
             fs::create_directories(d.root / "p");
             ASSERT_EQ(::mkfifo((d.root / "p/prefs.json").c_str(), 0600), 0);
         }},
        {"prefs-folder",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // Makes p/ and, inside it, a folder with the name of the preferences file.
             fs::create_directories(d.root / "p/prefs.json");
         }},
        {"dump-folder",
         {"--dump", "ddir"},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::create_directories(d.root / "ddir");
         }},
        {"audio-out-folder-missing",
         {"--audio-out", "none/a.wav"},
         [](const CaseDir& d) { d.RealAssets(); }},
        // Outputs and recordings
        {"record-fifo",
         {"--record", "rf"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The same wait in the other direction: opening a FIFO for writing blocks until a
             // reader comes.
             ASSERT_EQ(::mkfifo((d.root / "rf").c_str(), 0600), 0);
         }},
        {"record-dev-full", {"--record", "/dev/full"}, [](const CaseDir& d) { d.RealAssets(); }},
        {"record-parent-is-file",
         {"--record", "pf/r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("pf", "a file");
         }},
        {"record-symlink-loop",
         {"--record", "loop"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The link's target is relative to its own folder, so it points at itself and
             // following it ends in an error. Creating it works because a link's target need not
             // exist.
             fs::create_symlink("loop", d.root / "loop");
         }},
        {"audio-out-cues-folder",
         {"--audio-out", "a.wav"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The WAV path itself is free. Only the cue list, written beside it as a.wav.cues,
             // finds its name taken.
             fs::create_directories(d.root / "a.wav.cues");
         }},
        {"screenshot-is-file",
         {"--screenshot", "pf"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The folder for the pictures cannot be made, because a regular file already has its
             // name.
             d.Write("pf", "a file");
         }},
        {"screenshot-at-past-the-end",
         {"--screenshot", "shots", "--screenshot-at", "1,30"},
         [](const CaseDir& d) { d.RealAssets(); }},
        {"assets-symlink-loop",
         {"--assets", "loop"},
         [](const CaseDir& d) { fs::create_symlink("loop", d.root / "loop"); },
         false},
        {"project-missing",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::remove(d.root / "assets/project.json");
         }},
        {"replay-dev-zero",
         {"--replay", "/dev/zero"},
         [](const CaseDir& d) { d.RealAssets(); },
         true,
         false},
        {"replay-header-only",
         {"--replay", "r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // A valid header line with no frame after it, so the recording holds nothing to play.
             d.Write("r.jsonl", R"({"recording": 1, "seed": 1, "scene": 0, "size": [1080, 1920]})"
                                "\n");
         },
         true,
         false},
        {"replay-frame-huge",
         {"--replay", "r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The frame is the largest signed 32-bit value. It can be stored, but adding one to
             // it, as in turning a last frame into a frame count, overflows.
             d.Write("r.jsonl", R"({"recording": 1, "seed": 1, "scene": 0, "size": [1080, 1920]})"
                                "\n"
                                R"({"frame": 2147483647, "up": true})"
                                "\n");
         },
         true,
         false},
        {"replay-scene-not-built",
         {"--replay", "r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // Here the scene index comes from the recording's header and not from --scene, so the
             // check on the flag alone does not cover it.
             d.Write("r.jsonl", R"({"recording": 1, "seed": 1, "scene": 7, "size": [1080, 1920]})"
                                "\n"
                                R"({"frame": 3, "up": true})"
                                "\n");
         },
         true,
         false},
        {"replay-size-tiny",
         {"--replay", "r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("r.jsonl", R"({"recording": 1, "seed": 1, "scene": 0, "size": [1, 1]})"
                                "\n"
                                R"({"frame": 3, "up": true})"
                                "\n");
         },
         true,
         false},
        {"replay-malformed",
         {"--replay", "r.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("r.jsonl", R"({"recording": 1, "seed": 1, "scene": 0, "size": [1080, 1920]})"
                                "\n"
                                R"({"frame": 3, "up": tru)"
                                "\n");
         },
         true,
         false},
        // Scenes
        {"deep-children",
         {},
         [](const CaseDir& d) {
             // 30,000 objects nested in one another around a last one. The JSON is well formed, so
             // what is tested is depth: a reader that calls itself once per level could run out of
             // stack.
             d.Scene(R"({"objects": [)" + Repeat(R"({"name": "N", "children": [)", 30000) +
                     R"({"name": "L"})" + Repeat("]}", 30000) + "]}");
         }},
        {"deep-array-field",
         {},
         [](const CaseDir& d) {
             // The brackets balance, so this too is valid JSON. The value is both far too deep and
             // of the wrong kind for a mass.
             d.Scene(OneObject(R"({"type": "Rigidbody", "mass": )" + Repeat("[", 100000) +
                               Repeat("]", 100000) + "}"));
         }},
        {"number-1e999",
         {},
         [](const CaseDir& d) { d.Scene(OneObject("", R"(, "position": [1e999, 0, 0])")); }},
        {"number-past-float",
         {},
         [](const CaseDir& d) { d.Scene(OneObject("", R"(, "position": [1e39, 0, 0])")); }},
        {"enum-out-of-range",
         {},
         [](const CaseDir& d) {
             // The number fits a 32-bit int, so a check on integer width would let it through.
             // Only a check against the directions that exist can refuse it.
             d.Scene(OneObject(R"({"type": "CylinderCollider", "direction": 2147483647})"));
         }},
        {"particle-count-huge",
         {},
         [](const CaseDir& d) {
             // An ordinary integer, but one that would ask for twenty million particles.
             d.Scene(OneObject(R"({"type": "ParticleSystem", "count": 20000000})"));
         }},
        {"mass-zero",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Rigidbody", "mass": 0})")); }},
        {"mass-negative",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Rigidbody", "mass": -5})")); }},
        {"scale-zero",
         {},
         [items](const CaseDir& d) { d.Scene(OneObject(items, R"(, "scale": 0)")); }},
        {"scale-axis-zero",
         {},
         [items](const CaseDir& d) { d.Scene(OneObject(items, R"(, "scale": [1, 0, 1])")); }},
        {"box-size-zero",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "BoxCollider", "size": [1, 0, 1]})"));
         }},
        {"sphere-radius-negative",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "SphereCollider", "radius": -1})"));
         }},
        {"layer-number-wide",
         {},
         [](const CaseDir& d) { d.Scene(OneObject("", R"(, "layer": 4294967301)")); }},
        {"layer-unknown",
         {},
         [](const CaseDir& d) { d.Scene(OneObject("", R"(, "layer": "Nope")")); }},
        {"component-unknown",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Jetpack"})")); }},
        {"field-unknown",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Rigidbody", "mas": 2})")); }},
        {"meter-total-in-data",
         {},
         [](const CaseDir& d) {
             // This is 47 below the largest 32-bit int, 2147483647. The value loads without
             // overflow, yet adding 48 or more to it would not fit.
             d.Scene(OneObject(R"({"type": "FillBarController", "currentAmount": 2147483600})"));
         }},
        {"item-price-huge",
         {},
         [](const CaseDir& d) {
             // The price is the largest 32-bit int, so adding even 1 to it in that type overflows.
             d.Scene(OneObject(
                 R"({"type": "TransportManager", "transportableItemsMoney": [2147483647]})"));
         }},
        {"shop-price-negative",
         {},
         [](const CaseDir& d) {
             // The price fits a 32-bit int, but taking it away from a balance of 1 gives
             // 2147483648, one more than the type can hold.
             d.Scene(OneObject(R"({"type": "UpgradeSceneController", "Prices": [-2147483647]})"));
         }},
        {"font-size-huge",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Text", "fontSize": 100000})")); }},
        {"camera-fov-zero",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Camera", "fieldOfView": 0})")); }},
        {"camera-near-past-far",
         {},
         [](const CaseDir& d) {
             // Each distance is positive and would pass alone. The fault shows only when the two
             // are compared.
             d.Scene(OneObject(R"({"type": "Camera", "nearClipPlane": 50, "farClipPlane": 10})"));
         }},
        {"position-huge",
         {},
         [](const CaseDir& d) { d.Scene(OneObject("", R"(, "position": [0, 3e7, 0])")); }},
        {"colour-out-of-range",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "Light", "color": [2, 0, 0, 1]})"));
         }},
        {"swipe-sensitivity-negative",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "MoveSwipe", "Sensivity": -30})"));
         }},
        {"force-multiply-out-of-range",
         {},
         [](const CaseDir& d) {
             // 1e30 is a finite float, so a check for infinity passes it, but its product with
             // another value as large is past the float range.
             d.Scene(OneObject(R"({"type": "DriveManager", "forceMultiply": 1e30})"));
         }},
        {"layout-spacing-huge",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "HorizontalLayoutGroup", "spacing": 1e9})"));
         }},
        {"sound-pitch-huge",
         {},
         [](const CaseDir& d) {
             // Both pitches fit a float, but their difference is 6e38, beyond the largest float of
             // about 3.4e38, so blending from one to the other would give infinity.
             d.Scene(OneObject(
                 R"({"type": "SoundLoop", "sound": "engine", "minPitch": -3e38, "maxPitch": 3e38})"));
         }},
        {"sound-volume-negative",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "PlaySoundOnEnable", "sound": "tap", "volume": -1})"));
         }},
        {"light-intensity-negative",
         {},
         [](const CaseDir& d) { d.Scene(OneObject(R"({"type": "Light", "intensity": -1})")); }},
        {"json-trailing-comma",
         {},
         [](const CaseDir& d) { d.Scene("{\"objects\": [\n  {\"name\": \"A\"},\n]}"); }},
        {"reference-dangling",
         {},
         [](const CaseDir& d) {
             // The scene's only object is called Thing, so there is nothing for the reference to
             // find.
             d.Scene(OneObject(R"({"type": "FillBarController", "_text": "@Nowhere"})"));
         }},
        {"scene-key-unknown",
         {},
         [](const CaseDir& d) { d.Scene(R"({"objects": [], "lights": []})"); }},
        // Pictures
        {"sprite-is-folder",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "Image", "sprite": "sprites"})"));
             // Without this folder the case would be one of a missing picture and not of a folder
             // in a picture's place.
             fs::create_directories(d.root / "assets/sprites");
         }},
        {"sprite-fifo",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "Image", "sprite": "sprites/x.png"})"));
             fs::create_directories(d.root / "assets/sprites");
             // Checks that a picture is looked at before it is opened, as the read would otherwise
             // wait for a writer.
             ASSERT_EQ(::mkfifo((d.root / "assets/sprites/x.png").c_str(), 0600), 0);
         }},
        {"sprite-not-a-picture",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "Image", "sprite": "sprites/x.png"})"));
             // The name ends in .png but the content is plain text, so the extension alone says
             // nothing.
             d.Write("assets/sprites/x.png", "not a picture");
         }},
        {"sprite-too-large",
         {},
         [](const CaseDir& d) {
             d.Scene(OneObject(R"({"type": "Image", "sprite": "sprites/x.png"})"));
             // A PNG header that claims 8000 x 8000 pixels (256 MB to decode).
             static const unsigned char header[] = {
                 0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                 0,    0x1f, 0x40, 0,   0,    0x1f, 0x40, 8,    6, 0, 0, 0,  0,   0,   0,   0};
             // The length is passed explicitly because the header contains zero bytes, and a
             // string built from the pointer alone would stop at the first.
             d.Write("assets/sprites/x.png",
                     std::string(reinterpret_cast<const char*>(header), sizeof header));
         }},
        // Templates
        {"template-is-folder",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": [{"template": "templates", "name": "T"}]})");
             fs::create_directories(d.root / "assets/templates");
         }},
        {"template-missing",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": [{"template": "templates/gone.json"}]})");
         }},
        {"template-holds-itself",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": [{"template": "templates/a.json"}]})");
             // The file's child is the file itself, so expanding it without a check would never
             // end.
             d.Write(
                 "assets/templates/a.json",
                 R"({"object": {"name": "A", "children": [{"template": "templates/a.json"}]}})");
         }},
        {"template-chain-deep",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": [{"template": "templates/t0.json"}]})");
             // Writes t0 to t19, each holding the next, and t20 closes the chain. The 21 files
             // form no cycle, so this case is about depth alone, unlike the one above.
             for (int i = 0; i < 20; ++i)
                 d.Write("assets/templates/t" + std::to_string(i) + ".json",
                         R"({"object": {"name": "T", "children": [{"template": "templates/t)" +
                             std::to_string(i + 1) + R"(.json"}]}})");
             d.Write("assets/templates/t20.json", R"({"object": {"name": "End"}})");
         }},
        {"template-shape",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": [{"template": "templates/a.json"}]})");
             // The outer key is `objects`, as in a scene, where the other templates here have a
             // single `object`.
             d.Write("assets/templates/a.json", R"({"objects": []})");
         }},
        // Levels: a bad level file stops the start, naming the file, the object
        // and the field.
        {"level-no-endpoint", {"--level", "2"}, LevelTwo(R"({"name": "Sign", "position": [0, 0, 23],
             "components": [{"type": "LevelPiece", "kind": 3}]})")},
        {"level-unknown-piece",
         {"--level", "2"},
         LevelTwo(R"({"template": "templates/road/ramp.json", "name": "Ramp0",
             "position": [0, 0, 23]})")},
        {"level-child-not-a-piece",
         {"--level", "2"},
         LevelTwo(R"({"name": "Billboard", "position": [6, 0, 0]},
             {"template": "templates/road/finish.json", "name": "Finish", "position": [0, 0, 23]})")},
        {"level-overlapping-pieces",
         {"--level", "2"},
         LevelTwo(R"({"template": "templates/road/straight.json", "name": "Straight1b",
             "position": [0, 0, -8]},
             {"template": "templates/road/finish.json", "name": "Finish", "position": [0, 0, 23]})")},
        {"level-finish-not-reached",
         {"--level", "2"},
         LevelTwo(R"({"template": "templates/road/finish.json", "name": "Finish",
             "position": [0, 0, 30]})")},
        {"level-pass-too-narrow",
         {"--level", "2"},
         LevelTwo(R"({"template": "templates/road/barrier.json", "name": "Barrier0",
             "position": [-2.35, 0, 9]},
             {"template": "templates/road/barrier.json", "name": "Barrier1", "position": [2.35, 0, 9]},
             {"template": "templates/road/finish.json", "name": "Finish", "position": [0, 0, 23]})")},
        // build.json
        {"build-no-scenes",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": []})");
             // Replaces the list that Scene wrote, leaving a build with no scene to start in.
             d.Write("assets/scenes/build.json", R"({"scenes": []})");
         }},
        {"build-scene-is-folder",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": []})");
             // The entry names assets/scenes itself, a path that exists but is not a file.
             d.Write("assets/scenes/build.json", R"({"scenes": ["scenes"]})");
         }},
        // The whole build, read before the first frame
        {"shop-scene-broken",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             std::string shop = ReadText(d.root / "assets/scenes/shop.json");
             // The 11 characters replaced are the key, the colon and the opening bracket, so a
             // text price goes in ahead of the real ones. If the asset's spacing changed, find
             // would return npos and replace would throw, so the case cannot run on an unaltered
             // shop.
             shop.replace(shop.find("\"Prices\": ["), 11, "\"Prices\": [\"cheap\", ");
             d.Write("assets/scenes/shop.json", shop);
         }},
        {"shop-scene-missing",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::remove(d.root / "assets/scenes/shop.json");
         }},
        {"shop-template-broken",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // The JSON stops after the key, with no value and no closing brace.
             d.Write("assets/templates/upgrade_burst.json", "{\"object\": ");
         }},
        {"build-scenes-swapped",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("assets/scenes/build.json",
                     R"({"scenes": ["scenes/shop.json", "scenes/loading_and_driving.json"]})");
         }},
        {"build-without-shop",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("assets/scenes/build.json",
                     R"({"scenes": ["scenes/loading_and_driving.json"]})");
         }},
        {"required-reference-unset",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             std::string shop = ReadText(d.root / "assets/scenes/shop.json");
             // Replaces the 12 characters of the quoted reference with a bare null. The file stays
             // valid JSON and the field stays present, but it refers to nothing.
             shop.replace(shop.find("\"@MoneyText\""), 12, "null");
             d.Write("assets/scenes/shop.json", shop);
         }},
        {"shop-items-short",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             std::string shop = ReadText(d.root / "assets/scenes/shop.json");
             // Each of these two texts is 14 characters long, its leading comma included, so the
             // list stays valid JSON and is just two items shorter.
             shop.replace(shop.find(", \"@BigWheels\""), 14, "");
             shop.replace(shop.find(", \"@Underglow\""), 14, "");
             d.Write("assets/scenes/shop.json", shop);
         }},
        {"item-pictures-short",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             std::string scene = ReadText(d.root / "assets/scenes/loading_and_driving.json");
             const std::string last = ", \"builtin:icon/tv/6b7280\"";
             // Takes the comma away with the entry, so the list of pictures ends cleanly one
             // short.
             scene.replace(scene.find(last), last.size(), "");
             d.Write("assets/scenes/loading_and_driving.json", scene);
         }},
        {"startup-set-missing",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::remove(d.root / "assets/scenes/startup.json");
         }},
        // project.json
        {"project-duplicate-layer-name",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": []})");
             // The keys 6 and 9 differ, so the JSON is valid, but the name Truck no longer stands
             // for one layer.
             d.Write("assets/project.json",
                     R"({"layers": {"0": "Default", "6": "Truck", "9": "Truck"}})");
         }},
        {"project-layer-index",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": []})");
             // 4294967301 is 2^32 + 5. Cut down to 32 bits it would become 5 and look like an
             // ordinary layer, so the range has to be checked before narrowing.
             d.Write("assets/project.json", R"({"layers": {"4294967301": "Wide"}})");
         }},
        {"project-key-unknown",
         {},
         [](const CaseDir& d) {
             d.Scene(R"({"objects": []})");
             d.Write("assets/project.json", R"({"gravity": -9.8})");
         }},
        // The services' settings (assets/services/analytics.json)
        {"analytics-settings-fifo",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // The copied file must go first, since mkfifo fails when the path already exists.
             fs::remove(d.root / "assets/services/analytics.json");
             ASSERT_EQ(::mkfifo((d.root / "assets/services/analytics.json").c_str(), 0600), 0);
         }},
        {"analytics-settings-deep",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("assets/services/analytics.json",
                     R"({"gameKey": )" + Repeat("[", 100000) + Repeat("]", 100000) + "}");
         }},
        // Scripts
        {"script-malformed",
         {"--script", "s.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // The first line is valid and the second is cut off, so the reader has to get past a
             // good event before it meets the bad one.
             d.Write("s.jsonl", "{\"frame\": 1, \"up\": true}\n{\"frame\": 2,\n");
         }},
        {"script-1e999",
         {"--script", "s.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // 1e999 is beyond even a double, whose largest value is about 1.8e308.
             d.Write("s.jsonl", "{\"time\": 1e999, \"up\": true}\n");
         }},
        {"script-frame-wide",
         {"--script", "s.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // Again 2^32 + 5, which would turn into frame 5 if it were narrowed unchecked.
             d.Write("s.jsonl", "{\"frame\": 4294967301, \"up\": true}\n");
         }},
        {"script-point-huge",
         {"--script", "s.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             // 1e300 is a valid double but past the float range, so the reading succeeds and the
             // trouble starts on conversion.
             d.Write("s.jsonl", "{\"frame\": 1, \"down\": [1e300, 5]}\n");
         }},
        // Saved progress: the run goes on.
        {"prefs-not-an-integer",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // Two good integers stand beside one fraction, so the file as a whole parses and only
             // one entry is odd.
             d.Write("p/prefs.json", R"({"Money": 900, "Upg": 2, "Note": 1.5})");
         }},
        {"prefs-string-value",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("p/prefs.json", R"({"Money": 900, "Sound": "off"})");
         }},
        {"prefs-money-negative",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("p/prefs.json", R"({"Money": -5})");
         }},
        {"prefs-unreadable",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::create_directories(d.root / "p");
             // The two links point at each other, so the preferences have a name in the folder but
             // cannot be opened. That differs from a file that is simply absent.
             fs::create_symlink("loop", d.root / "p/prefs.json");
             fs::create_symlink("prefs.json", d.root / "p/loop");
         }},
        {"prefs-save-fails",
         {"--scene", "1", "--script", "buy.jsonl"},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("p/prefs.json", R"({"Money": 100000})");
             // A folder takes the name p/prefs.json.tmp, the path that the leftover case below
             // fills with a file. The scripted tap on the upgrade button, with money to spend,
             // gives the run a change to save.
             fs::create_directories(d.root / "p/prefs.json.tmp");
             d.Write("buy.jsonl", R"({"frame": 2, "tap": "UpgradeButton"})"
                                  "\n");
         }},
        {"prefs-wide-integer",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // Too large for a 32-bit int but well within 64 bits, so the JSON reader itself has
             // no reason to object.
             d.Write("p/prefs.json", R"({"Money": 99999999999})");
         }},
        {"prefs-garbage",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             d.Write("p/prefs.json", "\x01\x02 not json");
         }},
        {"log-fifo",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::create_directories(d.root / "p");
             ASSERT_EQ(::mkfifo((d.root / "p/haul.log").c_str(), 0600), 0);
         }},
        {"log-folder",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::create_directories(d.root / "p/haul.log");
         }},
        {"outbox-fifo",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             fs::create_directories(d.root / "p");
             ASSERT_EQ(::mkfifo((d.root / "p/events.jsonl").c_str(), 0600), 0);
         }},
        {"prefs-leftover-temp",
         {},
         [](const CaseDir& d) {
             d.RealAssets();
             // The two files hold different amounts, 5 and 7, so it can be told which of them a
             // run has used.
             d.Write("p/prefs.json", R"({"Money": 5})");
             d.Write("p/prefs.json.tmp", R"({"Money": 7})");
         }},
    };
}

// Runs the program in `dir` with stdout and stderr in files there; a run
// still going after 30 s is killed and reported as hung. The log the run
// wrote under p/ is read back too.
struct Outcome : haul::testrun::Outcome {
    std::string log;
};

Outcome RunHaul(const fs::path& dir, const std::vector<std::string>& args) {
    haul::testrun::RunOptions opts = haul::testrun::Tagged("run");
    opts.inDir = true;
    opts.timeoutSeconds = 30;
    // The base part is filled from the shared runner and the log starts empty, so it stays empty
    // when a run leaves no log.
    Outcome o{haul::testrun::RunHaul(args, dir, opts), {}};
    // Some cases put a FIFO or a folder at this path. Reading the FIFO here would block the test
    // itself, after the program's own time limit has already been spent, so anything but a regular
    // file is skipped.
    if (fs::is_regular_file(dir / "p/haul.log")) o.log = ReadText(dir / "p/haul.log");
    return o;
}

// Each case gets a fixture of its own, and with it a separate folder, so no case sees another's
// files.
class BadInput : public testing::TestWithParam<Case> {
  protected:
    haul::testrun::TempDir dir_{"haul-bad-input"};
};

// Looks up the expected row, fills the folder, runs the program in it and compares. A hang or a
// crash stops the test early, because the exit status means nothing then.
TEST_P(BadInput, EndsWithTheCataloguedStatusAndMessage) {
    const Case& c = GetParam();
    auto rows = ReadCatalogue();
    // Checked before the lookup below, because operator[] would quietly add an empty row for a
    // name that is not there.
    ASSERT_TRUE(rows.count(c.name)) << "docs/BAD-INPUT.md has no row `" << c.name << "`";
    const Expected& want = rows[c.name];
    c.make(CaseDir{dir_.path()});
    // A failed ASSERT inside `make` leaves only that function. Without this line the program would
    // run on a folder that is only half prepared.
    if (HasFatalFailure()) return;
    // The relative paths work because the program's working folder is the case folder.
    std::vector<std::string> args = {"--headless", "--frames", "30", "--prefs", "p/prefs.json"};
    if (c.fixedStep) args.insert(args.end(), {"--dt", "0.02"});
    if (c.assets) args.insert(args.end(), {"--assets", "assets"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = RunHaul(dir_.path(), args);
    ASSERT_FALSE(o.hung) << c.name << ": still running after 30 s";
    ASSERT_TRUE(o.exited) << c.name << ": killed by signal " << o.signal << "\n" << o.err;
    EXPECT_EQ(o.status, want.status) << c.name << "\nstderr:\n" << o.err;
    // A run that goes on may report in its log or on stderr, so both are searched. A refused start
    // must print the message on stderr behind the program's name, and the newline in the search
    // text means that nothing may follow the message on its line.
    if (want.status == 0) {
        EXPECT_NE((o.log + o.err).find(want.message), std::string::npos)
            << c.name << ": the log and stderr lack\n  " << want.message << "\nlog:\n"
            << o.log << "\nstderr:\n"
            << o.err;
    } else {
        // The whole message on one line of its own, nothing run before it.
        EXPECT_NE(o.err.find("haul: " + want.message + "\n"), std::string::npos)
            << c.name << ": stderr lacks\n  haul: " << want.message << "\nstderr:\n"
            << o.err;
    }
}

// GoogleTest does not accept a dash in a test name, so `frames-zero` runs as `frames_zero`. Names
// must also be unique, so two cases may not differ only in a dash against an underscore.
INSTANTIATE_TEST_SUITE_P(Catalogue, BadInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// The document and the table above list the same cases.
TEST(BadInputCatalogue, EveryDocumentedCaseIsRunAndEveryRunIsDocumented) {
    auto rows = ReadCatalogue();
    std::set<std::string> documented, run;
    for (const auto& [name, row] : rows) documented.insert(name);
    // insert reports whether the name was new, which catches a case listed twice that the set
    // would otherwise hide.
    for (const Case& c : Cases()) EXPECT_TRUE(run.insert(c.name).second) << "twice: " << c.name;
    EXPECT_EQ(documented, run);
    // The comparison above still holds if cases vanish from both lists together, so this sets a
    // floor under the size of the catalogue.
    EXPECT_GE(rows.size(), 40u);
}

}  // namespace
