#include "engine/services/ServiceRecord.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace haul {

namespace {

std::string Timestamp(int64_t unixMillis) {
    std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(unixMillis % 1000));
    return text;
}

}  // namespace

std::string FormatServiceRecord(const ServiceRecord& record, const std::string& runId, int frame,
                                int64_t unixMillis) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // Not a structured binding: clang before 16 cannot capture one.
    for (const auto& entry : record.params) {
        const auto& key = entry.first;
        std::visit([&params, &key](const auto& v) { params[key] = v; }, entry.second);
    }
    nlohmann::ordered_json line = {
        {"time", Timestamp(unixMillis)}, {"run", runId},        {"frame", frame},
        {"service", record.service},     {"kind", record.kind}, {"name", record.name},
        {"params", std::move(params)}};
    // Text from outside (event names) may hold anything; never fail a record on it.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace haul
