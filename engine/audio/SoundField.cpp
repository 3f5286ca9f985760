/*
 * Turns a sound's name into a SoundName by looking up its index, both for loaded data and for
 * code, and writes back only the name, so the index is found anew at each read.
 */
#include "engine/audio/SoundField.h"

#include <stdexcept>

#include "engine/audio/Sounds.h"

namespace haul {

void FieldCodec<SoundName>::Read(const DataValue& v, SoundName& out, LoadContext& ctx) {
    if (v.IsNull()) {
        out = {};
        return;
    }
    if (!v.IsString()) ctx.Fail("expected a sound name, found " + v.Describe());
    std::string name = v.AsString();
    if (name.empty()) {
        out = {};
        return;
    }
    int index = SoundIndex(name);
    if (index < 0)
        ctx.Fail("expected a sound name (" + SoundNameList() + "), found \"" + name + "\"");
    out.name = std::move(name);
    out.index = index;
}

void FieldCodec<SoundName>::Write(const SoundName& v, std::string& out) {
    FieldCodec<std::string>::Write(v.name, out);
}

// An empty name throws here too, whereas Read takes it as no sound.
SoundName Sound(const std::string& name) {
    int index = SoundIndex(name);
    if (index < 0) throw std::invalid_argument("no sound named \"" + name + "\"");
    return {name, index};
}

}  // namespace haul
