#pragma once
// What the outside services' layers record: one call, with its typed values.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace haul {

// A typed value of an event's parameters. Integers stay integers in the
// outbox (written without a decimal point); real numbers always carry one.
using ServiceValue = std::variant<int32_t, double, std::string, bool>;
using ServiceParams = std::map<std::string, ServiceValue, std::less<>>;

struct ServiceRecord {
    std::string service;  // "app-events", "game-analytics"
    std::string kind;     // "initialise", "activate", "event", "progression"
    std::string name;     // the event's name; empty for the calls that have none
    ServiceParams params;
};

// One outbox line: {"time", "run", "frame", "service", "kind", "name", "params"}.
// `time` is UTC wall-clock time with milliseconds; `frame` is the engine's frame.
std::string FormatServiceRecord(const ServiceRecord& record, const std::string& runId, int frame,
                                int64_t unixMillis);

}  // namespace haul
