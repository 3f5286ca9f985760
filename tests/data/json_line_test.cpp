// A report line built as a JSON value: members in the order first set, the
// separators and decimals of the summary, strings that stay valid JSON.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/JsonFile.h"
#include "engine/data/JsonLine.h"

namespace haul {
namespace {

TEST(JsonLine, MembersKeepTheOrderTheyWereFirstSetIn) {
    JsonLine line;
    line.Set("zebra", 1).Set("apple", 2).Set("mango", 3).Set("apple", 20);
    EXPECT_EQ(line.Text(), R"({"zebra": 1, "apple": 20, "mango": 3})");
}

TEST(JsonLine, WritesEachKindOfValueOnOneLine) {
    struct Case {
        JsonLine value;
        const char* text;
    };
    const Case cases[] = {
        {JsonLine(), "{}"},
        {JsonLine::Array(), "[]"},
        {JsonLine(true), "true"},
        {JsonLine(false), "false"},
        {JsonLine(-7), "-7"},
        {JsonLine(size_t{4294967296}), "4294967296"},
        {JsonLine(2.5f), "2.500"},
        {JsonLine(-0.0004), "-0.000"},
        {JsonLine(1e6), "1000000.000"},
        {JsonLine("$150"), R"("$150")"},
        {JsonLine(std::string("a\"b\\c")), R"("a\"b\\c")"},
        {JsonLine::Array().Append(1.0f).Append("x").Append(JsonLine().Set("k", false)),
         R"([1.000, "x", {"k": false}])"},
        {JsonLine().Set("a", JsonLine().Set("b", JsonLine::Array())), R"({"a": {"b": []}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.Text(), c.text);
}

// A label or a file name may hold any bytes; the line stays readable JSON.
TEST(JsonLine, AnyBytesOfAStringGiveJsonThatReadsBack) {
    const std::string bytes = std::string("tab\tnew\nline\x01 \xff end");
    JsonLine line;
    line.Set(bytes, bytes);
    Json back = ParseJsonText(line.Text(), "line");
    ASSERT_TRUE(back.is_object());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.begin().value().get<std::string>().substr(0, 13), "tab\tnew\nline\x01");
}

TEST(JsonLine, ACopyIsItsOwn) {
    JsonLine a;
    a.Set("n", 1);
    JsonLine b = a;
    b.Set("m", 2);
    EXPECT_EQ(a.Text(), R"({"n": 1})");
    EXPECT_EQ(b.Text(), R"({"n": 1, "m": 2})");
}

}  // namespace
}  // namespace haul
