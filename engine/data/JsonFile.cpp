/*
 * Loads JSON text into a tree and gives typed access to it through DataValue. ReadJsonFile reads
 * the bytes and hands them to ParseJsonText, which runs CheckShape before the library's parser and
 * turns the parser's exceptions into a DataError that starts with the shown path. A DataValue
 * holds a pointer to one node of the parsed tree, so the tree must stay alive and unchanged while
 * values into it are in use.
 */
#include "engine/data/JsonFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/core/DataError.h"
#include "engine/core/FileRead.h"
#include "engine/data/DataValue.h"

namespace haul {

namespace {
// Line and column (from 1) of the byte the parser stopped at (it counts from 1),
// counted here so the message does not hang on the parser's wording.
void LineAndColumn(const std::string& text, size_t byte, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}
}  // namespace

namespace {
std::string At(const std::string& text, size_t offset) {
    size_t line = 0, column = 0;
    LineAndColumn(text, offset + 1, line, column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Before the parser sees the text: nesting no deeper than kMaxJsonDepth (the
// loader and the messages walk values recursively, so depth is stack), and
// every number within a double's range (the parser throws a bare exception
// for 1e999). Strings are skipped; the parser judges everything else.
void CheckShape(const std::string& text, const std::string& shownPath) {
    int depth = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '"') {
            // A backslash skips the byte after it, so an escaped quote does not end the string.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            // Level 128 passes and the 129th is refused.
            if (++depth > kMaxJsonDepth)
                throw DataError(shownPath + ": nested too deeply at " + At(text, i) +
                                " (more than " + std::to_string(kMaxJsonDepth) +
                                " levels of arrays and objects)");
        } else if (c == ']' || c == '}') {
            // A stray closing bracket is left for the parser to report; a negative depth would let
            // later nesting go past the limit.
            if (depth > 0) --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < n &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                    text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
                ++end;
            std::string number = text.substr(i, end - i);
            // strtod reads the longest valid start, so a malformed run such as 1-2 passes here and
            // is refused by the parser. A number too small for a double does not become infinite
            // and passes as well.
            double d = std::strtod(number.c_str(), nullptr);
            if (std::isinf(d))
                throw DataError(shownPath + ": number out of range at " + At(text, i) + ": " +
                                (number.size() > 40 ? number.substr(0, 37) + "..." : number));
            i = end - 1;
        }
    }
}
}  // namespace

Json ParseJsonText(const std::string& text, const std::string& shownPath) {
    CheckShape(text, shownPath);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        size_t line = 0, column = 0;
        LineAndColumn(text, e.byte, line, column);
        // The parser's text after its own position: "syntax error while parsing ...".
        std::string why = e.what();
        // Cuts off the parser's own position so that only the one counted here is shown; if the
        // wording does not match, its whole text stays.
        if (size_t at = why.find(", column "); at != std::string::npos) {
            if (size_t colon = why.find(": ", at); colon != std::string::npos)
                why = why.substr(colon + 2);
        }
        throw DataError(shownPath + ": malformed JSON at line " + std::to_string(line) +
                        ", column " + std::to_string(column) + ": " + why);
    } catch (const Json::exception& e) {
        throw DataError(shownPath + ": malformed JSON: " + e.what());
    }
}

Json ReadJsonFile(const std::string& fullPath, const std::string& shownPath) {
    std::string text;
    FileReadResult read = ReadRegularFile(fullPath, text, kMaxDataFileBytes);
    if (!read.ok()) {
        if (read.error == ENOENT || read.error == ENOTDIR)
            throw DataError(shownPath + ": cannot open the file (there is no such file)");
        throw DataError(shownPath + ": cannot open the file: it " + read.problem);
    }
    return ParseJsonText(text, shownPath);
}

// Bytes that are not valid UTF-8 become the replacement character; with dump's default handler
// they would throw.
std::string Quote(const std::string& s) {
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---------------------------------------------------------------- DataValue

namespace {
const Json& J(const void* n) {
    return *static_cast<const Json*>(n);
}
// One null that lasts for the whole run, so Get can point at it for a missing key and lookups can
// be chained without a check in between.
const Json& NullJson() {
    static const Json null;
    return null;
}
}  // namespace

bool DataValue::IsNull() const {
    return J(node_).is_null();
}
bool DataValue::IsBool() const {
    return J(node_).is_boolean();
}
// Only values a long long holds: a larger unsigned would wrap, a larger float
// would not convert.
bool DataValue::IsInteger() const {
    const Json& j = J(node_);
    // Tested first because is_number_integer is also true for unsigned values.
    if (j.is_number_unsigned()) return j.get<unsigned long long>() <= LLONG_MAX;
    if (j.is_number_integer()) return true;
    if (!j.is_number_float()) return false;
    double d = j.get<double>();
    // 3.0 counts as an integer and 3.5 does not. The upper bound is exclusive because 2^63 is one
    // more than a long long holds.
    return std::floor(d) == d && d >= -0x1p63 && d < 0x1p63;
}
bool DataValue::IsNumber() const {
    return J(node_).is_number();
}
bool DataValue::IsString() const {
    return J(node_).is_string();
}
bool DataValue::IsArray() const {
    return J(node_).is_array();
}
bool DataValue::IsObject() const {
    return J(node_).is_object();
}
bool DataValue::AsBool() const {
    return J(node_).get<bool>();
}
// Call it only when IsInteger holds: then 3.0 gives 3 and neither conversion can overflow.
long long DataValue::AsInteger() const {
    const Json& j = J(node_);
    return j.is_number_integer() ? j.get<long long>() : static_cast<long long>(j.get<double>());
}
double DataValue::AsNumber() const {
    return J(node_).get<double>();
}
std::string DataValue::AsString() const {
    return J(node_).get<std::string>();
}
size_t DataValue::Size() const {
    return J(node_).size();
}
DataValue DataValue::At(size_t i) const {
    return DataValue(&J(node_)[i]);
}
// A key whose value is null counts as present, although Get returns a null value in both cases.
bool DataValue::Has(std::string_view key) const {
    return J(node_).is_object() && J(node_).contains(key);
}
DataValue DataValue::Get(std::string_view key) const {
    const Json& j = J(node_);
    if (!j.is_object()) return DataValue(&NullJson());
    auto it = j.find(key);
    return DataValue(it == j.end() ? &NullJson() : &*it);
}
// In name order, not file order, because the library's default object is a sorted map. Empty for
// anything but an object.
std::vector<std::string> DataValue::Keys() const {
    std::vector<std::string> keys;
    const Json& j = J(node_);
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}
std::string DataValue::Describe() const {
    std::string s = J(node_).dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    const char* kind = J(node_).type_name();
    return std::string(kind) + " " + s;
}

}  // namespace haul
