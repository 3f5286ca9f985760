/*
 * Reads values out of one parsed JSON text while keeping a path of the fields entered so far.
 * Reading starts at root() or Top() and goes on through Members, Need and the number readers; a
 * refused value ends in Fail, which puts the file and the path before the message. The checks
 * throw without undoing their Enter calls, so a caller that catches the error and reads on must
 * restore the path itself.
 */
#include "engine/data/DataText.h"

#include <cstdio>
#include <utility>

#include "engine/core/DataError.h"
#include "engine/data/JsonFile.h"

namespace haul {

namespace {
// A limit as a person writes it: 0.001, 1e+12.
std::string Shown(double d) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}
}  // namespace

// json_ is declared before file_, so the text is parsed while `file` is still intact, before the
// name is moved away. The view from root() is a bare pointer into this tree and must not outlive
// it.
DataText::DataText(const std::string& text, std::string file)
    : json_(std::make_shared<const Json>(ParseJsonText(text, file))), file_(std::move(file)) {}

DataValue DataText::root() const {
    return DataValue(json_.get());
}

// Leaves `key` on the path when it returns, so later messages start with it.
DataValue DataText::Top(std::string_view key) {
    Members(root(), {key});
    DataValue v = Need(root(), key);
    Enter(key);
    return v;
}

// The dot is stored with the name, so Fail only joins the parts: sounds, [2] and .tone give
// sounds[2].tone.
void DataText::Enter(std::string_view name) {
    path_.push_back(path_.empty() ? std::string(name) : "." + std::string(name));
}

void DataText::Enter(size_t index) {
    path_.push_back("[" + std::to_string(index) + "]");
}

// Needs an earlier Enter to undo, since popping an empty vector is undefined.
void DataText::Leave() {
    path_.pop_back();
}

void DataText::Fail(const std::string& message) const {
    std::string where;
    for (const std::string& p : path_) where += p;
    throw DataError(file_ + ": " + (where.empty() ? "" : where + ": ") + message);
}

void DataText::Expected(const char* what, const DataValue& found) const {
    Fail(std::string("expected ") + what + ", found " + found.Describe());
}

void DataText::Members(const DataValue& v, std::initializer_list<std::string_view> allowed) {
    if (!v.IsObject()) Expected("an object", v);
    for (const std::string& key : v.Keys()) {
        bool known = false;
        for (std::string_view a : allowed) known = known || a == key;
        if (known) continue;
        std::string list;
        for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        Enter(key);
        Fail("unknown field (expected one of " + list + ")");
    }
}

DataValue DataText::Need(const DataValue& object, std::string_view key) {
    if (!object.Has(key)) Fail("missing field \"" + std::string(key) + "\"");
    return object.Get(key);
}

double DataText::CheckNumber(const DataValue& v, double min, double max) {
    if (!v.IsNumber()) Expected("a number", v);
    double d = v.AsNumber();
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(d >= min && d <= max))
        Fail("expected a number from " + Shown(min) + " to " + Shown(max) + ", found " +
             v.Describe());
    return d;
}

double DataText::Number(const DataValue& object, std::string_view key, double min, double max) {
    DataValue v = Need(object, key);
    Enter(key);
    double d = CheckNumber(v, min, max);
    Leave();
    return d;
}

double DataText::Number(const DataValue& object, std::string_view key, double min, double max,
                        double fallback) {
    // The fallback is returned without a range check.
    return object.Has(key) ? Number(object, key, min, max) : fallback;
}

std::vector<double> DataText::Numbers(const DataValue& object, std::string_view key, size_t count,
                                      double min, double max) {
    DataValue v = Need(object, key);
    Enter(key);
    if (!v.IsArray() || v.Size() != count)
        Fail("expected a list of " + std::to_string(count) + " numbers, found " + v.Describe());
    std::vector<double> out;
    for (size_t i = 0; i < count; ++i) {
        Enter(i);
        out.push_back(CheckNumber(v.At(i), min, max));
        Leave();
    }
    Leave();
    return out;
}

}  // namespace haul
