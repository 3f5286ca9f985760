#pragma once
// A JSON value built in code and written on one line, an object's members in
// the order they were first set:
//
//     {"scene": 0, "truck": [1.000, 2.500, 0.000], "shown": true}
//
// Numbers with a fraction are written to three decimal places (a report's
// figures, for people and scripts, not data to be read back to the bit);
// strings are escaped so that any bytes a name or a label holds give valid
// JSON. The JSON library stays behind this type, so the game can build a
// report without including it.
#include <concepts>
#include <memory>
#include <string>
#include <string_view>

namespace haul {

class JsonLine {
  public:
    // An empty object.
    JsonLine();
    static JsonLine Array();
    JsonLine(bool value);
    JsonLine(double value);
    JsonLine(std::string_view text);
    JsonLine(const std::string& text) : JsonLine(std::string_view(text)) {}
    JsonLine(const char* text) : JsonLine(std::string_view(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonLine(T value)
        : JsonLine(Integer{static_cast<long long>(value)}) {}

    JsonLine(const JsonLine& other);
    JsonLine(JsonLine&& other) noexcept;
    JsonLine& operator=(const JsonLine& other);
    JsonLine& operator=(JsonLine&& other) noexcept;
    ~JsonLine();

    // An object's member: a new key goes last, one already there keeps its place.
    JsonLine& Set(std::string_view key, JsonLine value);
    // An array's next element.
    JsonLine& Append(JsonLine value);

    std::string Text() const;

  private:
    struct Integer {
        long long value;
    };
    struct Node;
    explicit JsonLine(Integer value);

    std::unique_ptr<Node> node_;
};

}  // namespace haul
