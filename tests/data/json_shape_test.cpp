// What the data reader refuses before the JSON parser sees a text: nesting
// past the limit, numbers past a double; and what it must not refuse.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/DataError.h"
#include "engine/data/JsonFile.h"

namespace haul {
namespace {

// Depth 2 gives [[]]. The text is balanced, so nothing but its depth can be refused.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// An empty result means the text was accepted. Any exception other than DataError passes through
// and fails the test.
std::string MessageOf(const std::string& text) {
    try {
        ParseJsonText(text, "f.json");
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonShape, NestingUpToTheLimitIsReadAndOneMoreIsRefusedWithItsPlace) {
    EXPECT_EQ(MessageOf(Nested(kMaxJsonDepth)), "");
    // The object is itself a level, so the last opening bracket is one too many. The space puts
    // the first bracket in column 2 and that one in column kMaxJsonDepth + 1.
    EXPECT_EQ(MessageOf("{\"a\":\n " + Nested(kMaxJsonDepth) + "}"),
              "f.json: nested too deeply at line 2, column " + std::to_string(kMaxJsonDepth + 1) +
                  " (more than " + std::to_string(kMaxJsonDepth) +
                  " levels of arrays and objects)");
}

TEST(JsonShape, BracketsQuotesAndDigitsInsideStringsAreText) {
    // The escaped quote must not end the string early. Below, the value of "b" is an escaped
    // backslash, whose closing quote must not be taken for an escaped one.
    const std::string deepText = "\"" + std::string(1000, '[') + "\\\"{1e999\"";
    EXPECT_EQ(MessageOf("{\"a\": " + deepText + ", \"b\": \"\\\\\", \"c\": [1e308, -2.5E-3]}"), "");
}

TEST(JsonShape, NumbersPastADoubleAreRefusedWithTheirPlace) {
    EXPECT_EQ(MessageOf("[1,\n  -1e999]"),
              "f.json: number out of range at line 2, column 3: -1e999");
    // Too large through digits alone, with no exponent. The first 45 characters end at the word
    // column.
    EXPECT_EQ(MessageOf("[" + std::string(400, '9') + "]").substr(0, 45),
              "f.json: number out of range at line 1, column");
}

TEST(JsonShape, ParserErrorsOfEveryKindAreDataErrors) {
    EXPECT_EQ(MessageOf("[1, 2"),
              "f.json: malformed JSON at line 1, column 6: syntax error while parsing array - "
              "unexpected end of input; expected ']'");
    // Half of a surrogate pair: an error inside a string rather than in the structure.
    EXPECT_NE(MessageOf("\"\\ud800\"").find("f.json: malformed JSON"), std::string::npos);
}

}  // namespace
}  // namespace haul
