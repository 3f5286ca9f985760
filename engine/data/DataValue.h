#pragma once
// A read-only view onto one value of a data file, and the context that turns
// values into engine types. The file format stays behind this interface so
// that no component header depends on it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace haul {

class Template;

class DataValue {
  public:
    explicit DataValue(const void* node) : node_(node) {}

    bool IsNull() const;
    bool IsBool() const;
    bool IsInteger() const;
    bool IsNumber() const;
    bool IsString() const;
    bool IsArray() const;
    bool IsObject() const;

    bool AsBool() const;
    long long AsInteger() const;
    double AsNumber() const;
    std::string AsString() const;
    size_t Size() const;
    DataValue At(size_t i) const;
    // Member of an object, or a null view when absent.
    bool Has(std::string_view key) const;
    DataValue Get(std::string_view key) const;
    // An object's member names (sorted); empty for another value.
    std::vector<std::string> Keys() const;
    // A short rendering of the value for error messages.
    std::string Describe() const;

  private:
    const void* node_;
};

// Where a value sits (file, object path, field) and what it may refer to.
class LoadContext {
  public:
    virtual ~LoadContext() = default;

    // Throws DataError: "<file>: <object path>: <field>: <message>".
    [[noreturn]] virtual void Fail(const std::string& message) const = 0;

    // Pushes and pops a field name or array index onto the message path.
    virtual void EnterField(std::string_view name) = 0;
    virtual void LeaveField() = 0;

    // "@id", "@Object/Path" or "@Object/Path:ComponentType" in the same file
    // (paths reach into template instances). Returns the reference's slot;
    // the file resolves every slot once all its objects are read, and a copy
    // maps the slot to its own object. `component`, when given and the text
    // names none, is the component type the target must have.
    virtual int Reference(const std::string& text, std::string_view component = {}) = 0;

    // A template file by its path under the assets folder.
    virtual std::shared_ptr<const Template> LoadTemplate(const std::string& path) = 0;
    // A path under the assets folder, for sprites and other files.
    virtual std::string AssetPath(const std::string& relative) const = 0;
    // The layer index of a layer name (project settings); Fail if unknown.
    virtual int LayerIndex(const std::string& name) const = 0;
};

}  // namespace haul
