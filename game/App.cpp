/*
 * Drives a run once it is set up: Frame steps the engine, then does the dump, recording and replay
 * work for that frame, and Shutdown writes the closing outputs and frees the run. stage_ decides
 * what a call may do: frames run only while Running, and the closing outputs are written only from
 * Finished. An exception caught in either goes through FailWithCurrentException, which keeps the
 * status that Shutdown returns. Replay differences are logged and put in the summary, but do not
 * end the run.
 */
#include "game/App.h"

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/audio/AudioModule.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneDump.h"
#include "engine/platform/headless/InputRecording.h"
#include "engine/render/ScreenshotModule.h"
#include "game/Autoplay.h"
#include "game/Failure.h"
#include "game/StartupProbe.h"
#include "game/StateHash.h"
#include "game/Summary.h"

namespace haul {

App::App(CommandLine options, PlatformFactory platform)
    : options_(std::move(options)), platformFactory_(std::move(platform)) {}

App::~App() {
    // Left to member order, bot_ and recorder_ would go before the engine, whose platform may
    // still point to them.
    TearDown();
}

bool App::Over() const {
    return engine_->quitRequested() ||
           (options_.frames && engine_->frameCount() >= *options_.frames);
}

bool App::Frame() {
    if (stage_ != Stage::Running) return false;
    try {
        // Tested before the frame as well as after it, so --frames 0 runs none and the call that
        // runs the last frame already returns false.
        if (!Over()) {
            engine_->RunFrame();
            if (engine_->frameCount() == 1) ReportFirstFrame();
            // Without --dump-at the -1 matches no frame count, and the dump is left to Shutdown.
            if (!options_.dumpPath.empty() && engine_->frameCount() == options_.dumpAt.value_or(-1))
                WriteDump();
            AfterFrame();
        }
        if (!Over()) return true;
        stage_ = Stage::Finished;
    } catch (...) {
        FailWithCurrentException();
    }
    return false;
}

int App::Shutdown() {
    // A host may stop before the run is over; it still gets its closing outputs.
    if (stage_ == Stage::Running) stage_ = Stage::Finished;
    if (stage_ == Stage::Finished) {
        try {
            // Without --dump-at, the dump shows the scene as the run ends.
            if (!options_.dumpPath.empty() && !dumped_) WriteDump();
            if (AudioModule* audio = engine_->FindModule<AudioModule>()) {
                std::string error;
                if (!audio->WriteRecording(error))
                    throw std::runtime_error("--audio-out: " + error);
            }
            // One digest serves the recording's end line, the replay check and the summary. The
            // check must come before FullSummary, which reads its result.
            std::string hash = StateHash(*engine_);
            if (recorder_) recorder_->End(engine_->frameCount(), hash);
            if (replay_) CompareReplayEnd(hash);
            if (options_.summary) std::printf("%s\n", FullSummary(hash).c_str());
            std::fflush(stdout);
            status_ = 0;
        } catch (...) {
            FailWithCurrentException();
        }
    }
    TearDown();
    // A failed run stays Failed and keeps its status; calling Shutdown again only returns the
    // status.
    if (stage_ != Stage::Failed) stage_ = Stage::Closed;
    return status_;
}

void App::ReportFirstFrame() {
    if (!engine_->platform().HasGraphics()) return;
    if (std::optional<double> ms = MillisecondsSinceProcessStart()) {
        // Copying the picture off the screen is no part of showing the frame.
        if (const auto* shots = engine_->FindModule<ScreenshotModule>())
            *ms -= shots->readbackMilliseconds();
        char line[64];
        std::snprintf(line, sizeof line, "first frame shown %.1f ms after the start", *ms);
        Log::Info(line);
    }
}

void App::AfterFrame() {
    int frames = engine_->frameCount();
    if (recorder_) {
        // The count has already moved past the frame just run: after the first frame it is 1, and
        // the delta is filed under frame 0.
        recorder_->Delta(frames - 1, engine_->deltaTime());
        if (frames % kCheckpointFrames == 0) recorder_->Checkpoint(frames, StateHash(*engine_));
    }
    // Only the first differing checkpoint is reported; after it no more are compared.
    if (replay_ && !replayDivergedAt_) {
        auto it = replay_->checkpoints.find(frames);
        if (it != replay_->checkpoints.end() && it->second != StateHash(*engine_)) {
            replayDivergedAt_ = frames;
            ReportReplayDifference("the state differs from the recording after frame " +
                                   std::to_string(frames));
        }
    }
}

void App::CompareReplayData(const std::string& assetsDir) {
    std::map<std::string, std::string> now = DataDigests(assetsDir);
    // This pass finds files gone or changed, the next one new files. Recorded a and b against a
    // changed b and a new c gives "a (gone), b, c (new)".
    for (const auto& [file, digest] : replay_->data) {
        auto it = now.find(file);
        if (it == now.end())
            replayChanged_.push_back(file + " (gone)");
        else if (it->second != digest)
            replayChanged_.push_back(file);
    }
    for (const auto& [file, digest] : now)
        if (!replay_->data.count(file)) replayChanged_.push_back(file + " (new)");
    if (replayChanged_.empty()) return;
    std::string list;
    for (const std::string& f : replayChanged_) list += (list.empty() ? "" : ", ") + f;
    ReportReplayDifference("the data files differ from the recording's: " + list);
}

void App::CompareReplayEnd(const std::string& hash) {
    // replayFinalSame_ stays false here, so the summary does not call such a replay the same.
    if (replay_->finalHash.empty()) {
        ReportReplayDifference("the recording has no end line: it was cut short");
        return;
    }
    // Final hashes of different lengths of run cannot be compared. Stopped at frame 150 of 400, a
    // replay passes if the checkpoints at 60 and 120 matched.
    if (engine_->frameCount() != replay_->frames) {
        // --frames cut the replay short: the checkpoints it passed decide.
        replayFinalSame_ = !replayDivergedAt_;
        return;
    }
    replayFinalSame_ = hash == replay_->finalHash;
    if (!replayFinalSame_ && !replayDivergedAt_)
        ReportReplayDifference("the final state differs from the recording");
}

void App::ReportReplayDifference(const std::string& what) {
    Log::Error("replay " + options_.replayPath + ": " + what);
}

std::string App::FullSummary(const std::string& hash) {
    JsonLine s = RunSummary(*engine_);
    s.Set("hash", hash);
    if (replay_) {
        JsonLine changed = JsonLine::Array();
        for (const std::string& file : replayChanged_) changed.Append(file);
        JsonLine replay;
        // Both are needed: a changed data file makes this false even when the final state matches.
        replay.Set("same", replayFinalSame_ && replayChanged_.empty());
        replay.Set("recordedHash", replay_->finalHash);
        if (replayDivergedAt_) replay.Set("divergedAfterFrame", *replayDivergedAt_);
        replay.Set("changedData", std::move(changed));
        s.Set("replay", std::move(replay));
    }
#ifndef HAUL_WITHOUT_TOOLS
    if (bot_) s.Set("autoplay", bot_->Summary());
#endif
    return s.Text();
}

void App::WriteDump() {
    // Tells Shutdown that the dump has been made, so the final scene does not overwrite it.
    dumped_ = true;
    if (!WriteSceneDump(*engine_, options_.dumpPath))
        throw DataError("--dump: cannot write " + options_.dumpPath);
}

int App::FailWithCurrentException() {
    // Call it only from a catch block, as it works on the exception being handled.
    Failure failure = CurrentFailure();
    status_ = failure.status;
    // The run goes before the message, as when the failure unwound the loop.
    TearDown();
    stage_ = Stage::Failed;
    failure_ = failure.message;
    Log::Error(failure_);
    PrintFailure(failure_, stderr);
    return status_;
}

void App::TearDown() {
    // The engine goes first: its scene builder uses assets_, and a recording platform holds a bare
    // pointer to recorder_. Resetting twice is harmless, so Shutdown and the destructor can both
    // come here.
    engine_.reset();
    assets_.reset();
    recorder_.reset();
}

}  // namespace haul
