#pragma once
// Reading a data text that is not a scene or a template (the game's icon
// drawings and sound recipes): the text is parsed once, and every refusal
// names the file and the path of the field, "<file>: sounds[2].parts[0].tone.decay: ...".
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/data/DataValue.h"

namespace haul {

class DataText {
  public:
    // Throws DataError "<file>: malformed JSON at ..." and the like.
    DataText(const std::string& text, std::string file);

    DataValue root() const;
    // The one member of a text that is {"<key>": ...}, entered for the messages.
    DataValue Top(std::string_view key);
    const std::string& file() const { return file_; }

    // The field path of the messages: a member name, or an index into a list.
    void Enter(std::string_view name);
    void Enter(size_t index);
    void Leave();
    // The whole path, to return to after reading elsewhere.
    const std::vector<std::string>& path() const { return path_; }
    void SetPath(std::vector<std::string> path) { path_ = std::move(path); }

    // Throws DataError "<file>: <path>: <message>".
    [[noreturn]] void Fail(const std::string& message) const;
    // Fails with "expected <what>, found <the value>".
    [[noreturn]] void Expected(const char* what, const DataValue& found) const;

    // Fails unless `v` is an object whose members are all among `allowed`.
    void Members(const DataValue& v, std::initializer_list<std::string_view> allowed);
    // The member `key` of `object`, failing when it is missing.
    DataValue Need(const DataValue& object, std::string_view key);
    // A number from min to max at `key` (entered for the message).
    double Number(const DataValue& object, std::string_view key, double min, double max);
    // The same, or `fallback` when the member is absent.
    double Number(const DataValue& object, std::string_view key, double min, double max,
                  double fallback);
    // `count` numbers from min to max at `key`.
    std::vector<double> Numbers(const DataValue& object, std::string_view key, size_t count,
                                double min, double max);

  private:
    double CheckNumber(const DataValue& v, double min, double max);

    std::shared_ptr<const void> json_;
    std::string file_;
    std::vector<std::string> path_;
};

}  // namespace haul
