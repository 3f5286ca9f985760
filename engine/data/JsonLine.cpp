/*
 * Builds a JSON value piece by piece and writes it on a single line in a fixed style. Callers
 * start from an object or from Array(), fill it with Set or Append, and Text walks the finished
 * tree through Write. Members come out in the order in which they were first set.
 */
#include "engine/data/JsonLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace haul {

struct JsonLine::Node {
    nlohmann::ordered_json json;
};

namespace {

using Ordered = nlohmann::ordered_json;

// The library's own one-line dump puts no space after commas and colons and does not fix the
// number of decimals, so containers and floats are written here and the rest is left to dump.
void Write(const Ordered& j, std::string& out) {
    switch (j.type()) {
        case Ordered::value_t::object: {
            out += '{';
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it != j.begin()) out += ", ";
                Write(Ordered(it.key()), out);
                out += ": ";
                Write(it.value(), out);
            }
            out += '}';
            return;
        }
        case Ordered::value_t::array: {
            out += '[';
            for (size_t i = 0; i < j.size(); ++i) {
                if (i) out += ", ";
                Write(j[i], out);
            }
            out += ']';
            return;
        }
        case Ordered::value_t::number_float: {
            char text[32];
            // Three decimals whatever the value: 2.0 gives 2.000 and 1.0 / 3 gives 0.333. Integers
            // take the default branch and stay whole.
            std::snprintf(text, sizeof text, "%.3f", j.get<double>());
            out += text;
            return;
        }
        default:
            out += j.dump(-1, ' ', false, Ordered::error_handler_t::replace);
    }
}

}  // namespace

JsonLine::JsonLine() : node_(std::make_unique<Node>(Node{Ordered::object()})) {}
JsonLine JsonLine::Array() {
    JsonLine line;
    line.node_->json = Ordered::array();
    return line;
}
JsonLine::JsonLine(bool value) : node_(std::make_unique<Node>(Node{value})) {}
JsonLine::JsonLine(double value) : node_(std::make_unique<Node>(Node{value})) {}
JsonLine::JsonLine(std::string_view text)
    : node_(std::make_unique<Node>(Node{std::string(text)})) {}
JsonLine::JsonLine(Integer value) : node_(std::make_unique<Node>(Node{value.value})) {}

JsonLine::JsonLine(const JsonLine& other) : node_(std::make_unique<Node>(*other.node_)) {}
// The line moved from is left without a node, so it may only be assigned to or destroyed.
JsonLine::JsonLine(JsonLine&& other) noexcept = default;
JsonLine& JsonLine::operator=(const JsonLine& other) {
    if (this != &other) node_ = std::make_unique<Node>(*other.node_);
    return *this;
}
JsonLine& JsonLine::operator=(JsonLine&& other) noexcept = default;
JsonLine::~JsonLine() = default;

// Setting a key again replaces its value but keeps its old place in the line.
JsonLine& JsonLine::Set(std::string_view key, JsonLine value) {
    node_->json[std::string(key)] = std::move(value.node_->json);
    return *this;
}

// Needs a line made by Array(): a default one is an object, and the library throws when a value is
// pushed onto that.
JsonLine& JsonLine::Append(JsonLine value) {
    node_->json.push_back(std::move(value.node_->json));
    return *this;
}

std::string JsonLine::Text() const {
    std::string out;
    Write(node_->json, out);
    return out;
}

}  // namespace haul
