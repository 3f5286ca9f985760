#pragma once
// A component field naming one of the synthesised effects ("tap", "land", ...).
// The name is checked when the file is read, so a misspelt sound stops
// loading with the file, the object and the field, like any bad value.
#include <string>

#include "engine/data/FieldCodec.h"

namespace haul {

struct SoundName {
    std::string name;  // empty: none
    int index = -1;    // in SoundNames(); -1 for none
    explicit operator bool() const { return index >= 0; }
};

template <>
struct FieldCodec<SoundName> {
    static const char* TypeName() { return "sound name"; }
    static void Read(const DataValue& v, SoundName& out, LoadContext& ctx);
    static void Write(const SoundName& v, std::string& out);
};

// A SoundName for code and tests; throws std::invalid_argument for an unknown name.
SoundName Sound(const std::string& name);

}  // namespace haul
