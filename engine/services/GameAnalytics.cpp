/*
 * Reads a strict JSON configuration and turns initialise and progression calls into records for
 * the shared ServiceRecorder. Load gives nothing for an absent file, throws DataError for a bad
 * one, and otherwise returns a config with its three texts filled. The service is constructed with
 * such an optional config; Initialize needs it to set ready_, and AddProgressionEvent records only
 * once ready_ is set, so Initialize has to come first.
 */
#include "engine/services/GameAnalytics.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"

namespace haul {

namespace {

std::string RequiredText(const nlohmann::json& root, const char* key, const std::string& path) {
    auto it = root.find(key);
    if (it == root.end()) throw DataError(path + ": missing \"" + key + "\"");
    // The type is tested before get_ref, which throws the library's own exception on a non-string.
    // The message shows only the type or an empty pair of quotes, so no value from the file gets
    // into it.
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
        throw DataError(path + ": \"" + key + "\": expected a non-empty string, found " +
                        (it->is_string() ? std::string("\"\"") : std::string(it->type_name())));
    return it->get<std::string>();
}

}  // namespace

std::optional<GameAnalyticsConfig> GameAnalyticsConfig::Load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::string text;
    FileReadResult read = ReadRegularFile(path, text, 1 << 20);
    if (!read.ok()) throw DataError(path + ": cannot be read: it " + read.problem);
    // With exceptions turned off, bad JSON comes back as a discarded value, which becomes a
    // DataError naming the path.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) throw DataError(path + ": not valid JSON");
    // The type only: dumping a deeply nested value would recurse as deep.
    if (!root.is_object())
        throw DataError(path + ": expected an object, found " + std::string(root.type_name()));
    // Runs before the required keys are looked up, so a misspelt "gamekey" is reported as an
    // unknown setting and not as a missing "gameKey".
    for (const auto& [key, value] : root.items()) {
        if (key != "gameKey" && key != "secretKey" && key != "build")
            throw DataError(path + ": unknown setting \"" + key + "\"");
    }
    GameAnalyticsConfig config;
    config.gameKey = RequiredText(root, "gameKey", path);
    config.secretKey = RequiredText(root, "secretKey", path);
    config.build = RequiredText(root, "build", path);
    return config;
}

const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status lacks a case.
    return "Undefined";
}

GameAnalyticsService::GameAnalyticsService(ServiceRecorder& recorder,
                                           std::optional<GameAnalyticsConfig> config,
                                           std::string configPath)
    : recorder_(recorder), config_(std::move(config)), configPath_(std::move(configPath)) {}

void GameAnalyticsService::Initialize() {
    if (!config_) {
        Log::Error("game analytics: not initialised, no configuration at " + configPath_);
        return;
    }
    recorder_.Record({kServiceName,
                      "initialise",
                      "",
                      {{"gameKey", config_->gameKey}, {"build", config_->build}}});
    ready_ = true;
}

void GameAnalyticsService::AddProgressionEvent(ProgressionStatus status,
                                               std::string_view progression01,
                                               std::string_view progression02,
                                               std::string_view progression03) {
    // Empty second or third levels are skipped in the name: "world1", "" and "level3" give
    // "world1:level3", while the record still carries all three as parameters. Built before the
    // ready check because the error line quotes it.
    std::string name(progression01);
    for (std::string_view part : {progression02, progression03}) {
        if (part.empty()) continue;
        name += ':';
        name += part;
    }
    if (!ready_) {
        Log::Error("game analytics: progression event " + name +
                   " dropped, the service is not initialised");
        return;
    }
    recorder_.Record({kServiceName,
                      "progression",
                      name,
                      {{"status", std::string(ProgressionStatusName(status))},
                       {"progression01", std::string(progression01)},
                       {"progression02", std::string(progression02)},
                       {"progression03", std::string(progression03)}}});
}

}  // namespace haul
