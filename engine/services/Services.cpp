/*
 * Ties the service layers to one outbox and to the frame loop. A recorded call is stamped with the
 * run id, frame number and wall-clock time, formatted as one line and appended to the outbox. Once
 * a frame the module logs a waiting outbox error, then pumps the app events. Static access looks
 * the module up in the current engine and throws if there is none.
 */
#include "engine/services/Services.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "engine/core/Log.h"

namespace haul {

namespace {

std::string FreshRunId() {
    std::random_device device;
    std::uniform_int_distribution<uint32_t> word;
    char text[17];
    // Two words of eight hex digits make 16 characters, which with the terminator exactly fill the
    // buffer.
    std::snprintf(text, sizeof text, "%08x%08x", word(device), word(device));
    return text;
}

int64_t NowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int ServiceRecorder::frame() const {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->frameCount() : 0;
}

void ServiceRecorder::Record(const ServiceRecord& record) {
    outbox_.Append(FormatServiceRecord(record, runId_, frame(), NowMillis()));
}

ServicesModule& ServicesModule::Install(Engine& engine, ServicesOptions options) {
    auto module = std::make_unique<ServicesModule>(std::move(options));
    ServicesModule& ref = *module;
    engine.AddModule(std::move(module));
    return ref;
}

// Members are built in declaration order: the recorder keeps a reference to the outbox, so the
// outbox must stay declared before it, which also makes it outlive the recorder.
ServicesModule::ServicesModule(ServicesOptions options)
    : outbox_(options.outboxPath, options.outboxMaxBytes),
      recorder_(outbox_, options.runId.empty() ? FreshRunId() : options.runId),
      appEvents_(recorder_),
      gameAnalytics_(recorder_, GameAnalyticsConfig::Load(options.analyticsConfigPath),
                     options.analyticsConfigPath) {
    if (auto error = outbox_.TakeError()) Log::Error(*error);
}

ServicesModule::~ServicesModule() = default;

void ServicesModule::AfterInput(Engine& engine) {
    if (auto error = outbox_.TakeError()) Log::Error(*error);
    try {
        appEvents_.Pump(engine.frameCount());
    } catch (const std::exception& e) {
        Log::Error(std::string("app events: an initialisation's completion failed: ") + e.what());
    }
}

ServicesModule& Services::Module() {
    Engine* engine = Engine::CurrentOrNull();
    ServicesModule* module = engine ? engine->FindModule<ServicesModule>() : nullptr;
    if (!module) throw std::logic_error("the outside services are not installed in this engine");
    return *module;
}

}  // namespace haul
