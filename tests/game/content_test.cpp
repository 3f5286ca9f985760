// The game's icon drawings and sound recipes (game/content/*.json) as the
// engine's painter and synthesiser make them, and the data they refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Sounds.h"
#include "engine/core/DataError.h"
#include "engine/data/Icons.h"
#include "engine/data/Sprite.h"
#include "game/Content.h"

namespace haul {
namespace {

// Folds n bytes into 64 bits: each byte is xored in, then the product wraps modulo 2^64, so a
// changed byte or a changed order alters the digest. The pinned values below hold only for this
// seed, this multiplier and this order of steps; altering one of them means making every digest
// anew.
uint64_t Fnv(const void* data, size_t n) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One expected result. For an icon the name is the kind and its colour in hex, as in
// "crate/c8873e"; for a sound it is the recipe's name alone.
struct Pinned {
    const char* name;
    uint64_t hash;
};

// The pictures and sounds must not change by a bit when their data moves or
// its reader changes: these are the digests of what the game drew when the
// drawings and recipes were still code, each in a colour the game shows it in.
TEST(GameContent, DrawsEveryIconAsItWasDrawnBefore) {
    // Each test here puts the game's content in place first, so none depends on another having run
    // before it.
    UseGameContent();
    const Pinned icons[] = {
        {"crate/c8873e", 0xf887a16f5f565e51ull},    {"barrel/d64541", 0x0bdc369bbdecaa64ull},
        {"ball/3b82f6", 0xbe42c208c84c4247ull},     {"tank/22c55e", 0xd5ca3775103a3145ull},
        {"fridge/e5e7eb", 0x6f827eb9a85cbb9aull},   {"tv/6b7280", 0x20b01d122059d0f9ull},
        {"wheel/4b5563", 0xec54646c205779e6ull},    {"letter-d/ffffff", 0xdb7cf11037ec9f03ull},
        {"letter-r/ffffff", 0x2bc98980471e5e24ull},
    };
    for (const Pinned& p : icons) {
        // The first entry asks for "builtin:icon/crate/c8873e".
        SpritePtr s = MakeIconSprite(std::string("builtin:icon/") + p.name);
        // Stops the test on a null sprite, since the next line reads through it.
        ASSERT_TRUE(s) << p.name;
        const std::vector<unsigned char>& px = s->Pixels();
        // Only the pixel bytes are digested; the picture's width and height are not part of the
        // hash.
        EXPECT_EQ(Fnv(px.data(), px.size()), p.hash) << p.name;
    }
    // Ties the table to the content: a tenth drawing added without a digest here fails the test,
    // though the loop above would pass.
    EXPECT_EQ(IconKinds().size(), std::size(icons));
}

TEST(GameContent, MakesEverySoundAsItWasMadeBefore) {
    UseGameContent();
    const Pinned sounds[] = {
        {"tap", 0x8f5e912d00904e5full},    {"pickup", 0x944eea0f57eab0d1ull},
        {"land", 0x90dc28cbf83adae7ull},   {"tick", 0xbfe2d9872b93570aull},
        {"ready", 0xb7c2be5ff3dcf169ull},  {"start", 0xc731ec70586c0d28ull},
        {"gear", 0x998b12be542d62d7ull},   {"knock", 0x0100d28224e65aabull},
        {"lost", 0xb805a6c5bb34edc9ull},   {"finish", 0x392f4d6fa611a197ull},
        {"buy", 0xff4287703b39d330ull},    {"pop", 0xf9a4d451e91e9466ull},
        {"max", 0x3e0b3ecafac5e3aaull},    {"engine", 0x355a9fbe312e1ec3ull},
        {"wheels", 0x163c9477076b64e8ull},
    };
    // Must hold before the loop, which uses one index for both lists and would read past the
    // shorter one.
    ASSERT_EQ(SoundNames().size(), std::size(sounds));
    for (size_t i = 0; i < std::size(sounds); ++i) {
        EXPECT_EQ(SoundNames()[i], sounds[i].name) << "the order is the recipes' order";
        // Sounds are made by their position in the recipes, so moving a recipe changes what a
        // given number plays. That is why the name at each index is checked as well as the
        // samples.
        AudioClip clip = SynthesizeSound(static_cast<int>(i));
        // The size is given in bytes, not samples. The floats are compared by their bits, so even
        // a rounding difference in the last place fails.
        EXPECT_EQ(Fnv(clip.samples.data(), clip.samples.size() * sizeof(float)), sounds[i].hash)
            << sounds[i].name;
        // Checked both ways: the two running sounds must loop and the other thirteen must not.
        EXPECT_EQ(clip.loop, clip.name == "engine" || clip.name == "wheels") << clip.name;
    }
}

using Refusal = std::pair<std::string, std::string>;  // a text, the message after the file's

// Each text is refused by `use` with a message that starts "<file>: <message>".
template <size_t N>
void ExpectRefused(void (*use)(const std::string&, const std::string&), const std::string& file,
                   const Refusal (&cases)[N]) {
    for (const auto& [text, message] : cases) {
        try {
            use(text, file);
            // Reached only when the text was taken without a throw. An exception of another type
            // than DataError is not caught here and ends the test with the remaining cases
            // untried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const DataError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.substr(0, file.size() + 2 + message.size()), file + ": " + message)
                << text;
        }
    }
}

// A shape that is accepted, its radius of 4 being well under the half size of 40, for cases whose
// mistake lies elsewhere.
const char* const kBox = R"({"box": {"centre": [64, 64], "half": [40, 40], "radius": 4}})";

// Wraps a shape and a colour as the single layer of one icon, which is why the messages expected
// from it begin with "icons.crate.layers[0]".
std::string Drawing(const std::string& shape, const std::string& colour = "{}") {
    return R"({"icons": {"crate": {"layers": [{"shape": )" + shape + R"(, "colour": )" + colour +
           "}]}}}";
}

TEST(GameContent, RefusesABadDrawingNamingTheFileAndTheField) {
    UseGameContent();
    // A std::string, because the raw literals below can't be joined to a plain char pointer with
    // +.
    const std::string box = kBox;
    // Each text holds one mistake, so the field named in the message is certain. In the first,
    // radius 50 exceeds half size 40. The union has a single box where two shapes are the least;
    // its message quotes the value without spaces and cuts it to 37 characters and three dots. The
    // shape "a" is refused for a cycle of length one.
    const Refusal cases[] = {
        {Drawing(R"({"box": {"centre": [64, 64], "half": [40, 40], "radius": 50}})"),
         "icons.crate.layers[0].shape.box.radius: the corner's radius is larger than the box's "
         "half size"},
        {Drawing(R"({"box": {"centre": [64], "half": [40, 40], "radius": 4}})"),
         "icons.crate.layers[0].shape.box.centre: expected a list of 2 numbers, found array [64]"},
        {Drawing(R"({"star": {}})"),
         "icons.crate.layers[0].shape: unknown shape \"star\" (expected one of box, circle, "
         "segment, stripe, union, intersection, difference, grow, ring, clip, use)"},
        {Drawing(R"({"union": [)" + box + "]}"),
         "icons.crate.layers[0].shape.union: expected a list of two or more shapes, found array "
         "[{\"box\":{\"centre\":[64,64],\"half\":[40,..."},
        {Drawing(R"({"stripe": {"axis": "z", "through": [0, 0], "halfWidth": 2}})"),
         "icons.crate.layers[0].shape.stripe.axis: expected \"x\", \"y\" or \"diagonal\", found "
         "string \"z\""},
        {Drawing(R"({"use": "letter"})"),
         "icons.crate.layers[0].shape.use: expected the name of one of the drawing's shapes, "
         "found string \"letter\""},
        {Drawing(box, R"({"shade": 0.5, "colour": 1})"),
         "icons.crate.layers[0].colour.colour: unknown field (expected one of shade, rgb, light)"},
        {Drawing(box, R"({"rgb": [1, 2, 0]})"),
         "icons.crate.layers[0].colour.rgb[1]: expected a number from 0 to 1, "
         "found number 2"},
        {R"({"icons": {"crate": {"shapes": {"a": {"use": "a"}}, "layers": [{"shape": {"use": "a"}, "colour": {}}]}}})",
         "icons.crate.shapes.a.use: the shape \"a\" uses itself"},
        {R"({"icons": {"crate": {"layers": []}}})",
         "icons.crate.layers: expected a list of layers, found array []"},
    };
    ExpectRefused(UseIconDrawings, "bad/icons.json", cases);
    // None of the refused texts draws a tv, so this one can only come from the set put in place at
    // the start.
    EXPECT_TRUE(MakeIconSprite("builtin:icon/tv/6b7280")) << "a refused text changes nothing";
}

// The extra text lands inside the sound's object, between "seconds" and "parts", so it must bring
// its own leading comma, as the "peak" case does.
std::string Recipe(const std::string& part, const std::string& extra = "") {
    return R"({"sounds": [{"name": "tap", "seconds": 0.1)" + extra + R"(, "parts": [)" + part +
           "]}]}";
}

TEST(GameContent, RefusesABadRecipeNamingTheFileAndTheField) {
    UseGameContent();
    // A part that is accepted, for the cases where the peak, the name or the JSON itself is at
    // fault.
    const std::string tone =
        R"({"tone": {"from": 440, "level": 0.1, "wave": "sine", "attack": 0.01, "decay": 0.1}})";
    const Refusal cases[] = {
        {Recipe(
             R"({"tone": {"from": 440, "level": 0.1, "wave": "sine", "attack": 0.01, "decay": 0}})"),
         "sounds[0].parts[0].tone.decay: expected a number from 1e-06 to 1e+12, "
         "found number 0"},
        {Recipe(
             R"({"tone": {"from": 440, "level": 0.1, "wave": "saw", "attack": 0.01, "decay": 0.1}})"),
         "sounds[0].parts[0].tone.wave: expected one of sine, triangle, soft, bell, found string "
         "\"saw\""},
        {Recipe(R"({"tone": {"level": 0.1, "wave": "sine", "attack": 0.01, "decay": 0.1}})"),
         "sounds[0].parts[0].tone: missing field \"from\""},
        {Recipe(
             R"({"tone": {"from": 440, "level": 0.1, "wave": "sine", "attack": 0.01, "decay": 0.1, "decya": 1}})"),
         "sounds[0].parts[0].tone.decya: unknown field (expected one of start, duration, until, "
         "from, to, level, wave, attack, decay)"},
        {Recipe(R"({"chord": {}})"),
         "sounds[0].parts[0]: unknown part \"chord\" (expected one of tone, noise, harmonics)"},
        {Recipe(tone, R"(, "peak": 2)"),
         "sounds[0].peak: expected a number from 0.001 to 1, found number 2"},
        {Recipe(R"({"harmonics": {"fundamental": 60, "count": 2.5}})"),
         "sounds[0].parts[0].harmonics.count: expected a whole number, found number 2.5"},
        {R"({"sounds": [{"name": "tap", "seconds": 0.1, "parts": [)" + tone +
             R"(]}, {"name": "tap", "seconds": 0.2, "parts": [)" + tone + "]}]}",
         "sounds[1].name: a second sound named \"tap\""},
        {R"({"sounds": [{"name": "tap", "seconds": 0.1, "parts": [)" + tone + "]}",
         "malformed JSON at line 1"},
    };
    ExpectRefused(UseSoundRecipes, "bad/sounds.json", cases);
    // The refused texts name no sound but "tap"; "wheels" still being the last of the fifteen, at
    // index 14, shows that the game's recipes are still in use.
    EXPECT_EQ(SoundIndex("wheels"), 14) << "a refused text changes nothing";
}

}  // namespace
}  // namespace haul
