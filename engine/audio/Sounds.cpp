/*
 * Holds the set of sound recipes in use, read from one text, and answers for them by name or
 * index. An index is a recipe's place in that text, so indices, and the views handed out by
 * SoundNames, hold until the next UseSoundRecipes replaces the set.
 */
#include "engine/audio/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/SoundRecipe.h"
#include "engine/data/DataText.h"

namespace haul {

namespace {

using sound::Recipe;

struct Bank {
    std::vector<Recipe> recipes;
    std::vector<std::string_view> names;  // into recipes
};

Bank& Current() {
    static Bank bank;
    return bank;
}

}  // namespace

// Builds the new bank aside and swaps it in at the end, so a refused text leaves the current
// sounds untouched.
void UseSoundRecipes(const std::string& text, const std::string& file) {
    DataText t(text, file);
    DataValue sounds = t.Top("sounds");
    if (!sounds.IsArray()) t.Expected("a list of sounds", sounds);
    Bank bank;
    for (size_t i = 0; i < sounds.Size(); ++i) {
        t.Enter(i);
        bank.recipes.push_back(sound::ReadRecipe(t, sounds.At(i)));
        for (size_t j = 0; j + 1 < bank.recipes.size(); ++j)
            if (bank.recipes[j].name == bank.recipes.back().name) {
                t.Enter("name");
                t.Fail("a second sound named \"" + bank.recipes.back().name + "\"");
            }
        t.Leave();
    }
    // Filled once the recipes are complete: a growing vector moves its strings and would leave
    // earlier views dangling.
    for (const Recipe& r : bank.recipes) bank.names.push_back(r.name);
    // Must be a move: it hands over the recipes' storage, so the views stay good, while a copy
    // would leave them pointing into the local bank.
    Current() = std::move(bank);
}

std::span<const std::string_view> SoundNames() {
    return Current().names;
}

int SoundIndex(std::string_view name) {
    const auto& names = Current().names;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

std::string SoundNameList() {
    std::string s;
    for (std::string_view n : Current().names) {
        if (!s.empty()) s += ", ";
        s += n;
    }
    return s;
}

// Draws the samples anew at each call.
AudioClip SynthesizeSound(int index) {
    const Bank& bank = Current();
    if (index < 0 || index >= static_cast<int>(bank.recipes.size()))
        throw std::out_of_range("sound index " + std::to_string(index));
    const Recipe& r = bank.recipes[static_cast<size_t>(index)];
    AudioClip clip;
    clip.name = r.name;
    clip.samples = sound::Synthesize(r);
    clip.loop = r.loop;
    return clip;
}

}  // namespace haul
