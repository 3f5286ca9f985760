#pragma once
// A headless engine with physics, UI and the audio module mixing in the
// frame loop at a fixed step, and what tests ask of a recording.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioModule.h"
#include "engine/audio/Sounds.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Prefs.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/ui/UiModule.h"
#include "game/Game.h"
#include "support/HaulRun.h"

namespace haul::audiotest {

constexpr float kStep = 0.02f;
// Samples per frame at the fixed step.
constexpr int kFrameSamples = 882;

inline std::string FixtureDir() {
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures" / "sounds").string();
}

// A fresh folder under the temporary directory, removed with the object.
using TempDir = testrun::TempDir;

// The folder of this test program's own scratch files, removed at exit: a
// fixed name under /tmp would be shared by two test runs at once.
inline const TempDir& ScratchDir() {
    static const TempDir dir("haul-audio-test");
    return dir;
}

// The preference store the test opened, kept as it is; otherwise a fresh
// one (sound on) for each engine.
enum class PrefsUse { Fresh, AsOpened };

struct SoundEngine {
    explicit SoundEngine(AudioOptions options = Recording(), PrefsUse prefs = PrefsUse::Fresh) {
        Log::SetStderr(false);
        RegisterAllComponents();
        if (prefs == PrefsUse::Fresh) {
            const std::string path = ScratchDir() / "prefs.json";
            std::filesystem::remove(path);
            std::filesystem::remove(path + ".bak");
            Prefs::Open(path);
        }
        auto p = std::make_unique<HeadlessPlatform>(1080, 1920);
        platform = p.get();
        EngineOptions eo;
        eo.fixedDeltaTime = kStep;
        engine = std::make_unique<Engine>(eo, std::move(p));
        Engine* e = engine.get();
        platform->SetTapResolver([e](const std::string& t) { return FindUiCenter(*e, t); });
        audio = &AudioModule::Install(*engine, std::move(options));
    }
    // With the fixture's scenes (physics and UI too).
    void LoadFixture(int scene = 0) {
        PhysicsModule::Install(*engine);
        engine->AddModule(std::make_unique<UiModule>());
        assets = std::make_unique<AssetDatabase>(FixtureDir());
        assets->Attach(*engine);
        engine->LoadSceneNow(scene);
    }
    static AudioOptions Recording() {
        AudioOptions o;
        o.recordPath = ScratchDir() / "recording.wav";
        o.expectedSeconds = 30;
        return o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    int frame() const { return engine->frameCount(); }
    // The cues of one sound, in order.
    std::vector<AudioModule::Cue> CuesOf(const std::string& name) const {
        std::vector<AudioModule::Cue> out;
        for (const AudioModule::Cue& c : audio->cues())
            if (c.sound == SoundIndex(name)) out.push_back(c);
        return out;
    }

    Log::Capture log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AssetDatabase> assets;
    HeadlessPlatform* platform = nullptr;
    AudioModule* audio = nullptr;
};

// Largest magnitude of samples [from, to).
inline int Peak(const std::vector<int16_t>& s, int64_t from, int64_t to) {
    int peak = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min<int64_t>(to, s.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[static_cast<size_t>(i)])));
    return peak;
}

}  // namespace haul::audiotest
