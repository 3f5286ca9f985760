/*
 * Converts a label's alignment between a data string and two enums, and lists the label's fields
 * for the registry. Reading splits the string at dashes and offers each word to both axes, so the
 * words may come in either order; writing produces one fixed order that the reader accepts. Both
 * directions index the same two name tables, whose order must match the enums.
 */
#include "engine/ui/Text.h"

#include "engine/data/Registry.h"

#include <string_view>

namespace haul {

namespace {
constexpr const char* kHorizontalNames[] = {"left", "center", "right"};
constexpr const char* kVerticalNames[] = {"top", "middle", "bottom"};

// Sets one axis from a word; false for a word of neither axis.
bool ApplyWord(std::string_view word, TextAlignment& out, bool& sawH, bool& sawV) {
    // "left-right" fails at its second word: the horizontal axis is already taken and no vertical
    // name matches.
    for (int i = 0; i < 3; ++i) {
        if (word == kHorizontalNames[i] && !sawH) {
            out.horizontal = static_cast<HorizontalAlign>(i);
            sawH = true;
            return true;
        }
        if (word == kVerticalNames[i] && !sawV) {
            out.vertical = static_cast<VerticalAlign>(i);
            sawV = true;
            return true;
        }
    }
    return false;
}
}  // namespace

void FieldCodec<TextAlignment>::Read(const DataValue& v, TextAlignment& out, LoadContext& ctx) {
    const char* expected =
        "expected an alignment such as \"middle-center\", \"top-left\" or \"right\", found ";
    if (!v.IsString()) ctx.Fail(expected + v.Describe());
    std::string s = v.AsString();
    // Starts centred on both axes, so a lone "top" leaves horizontal at Center.
    TextAlignment result;
    bool sawH = false, sawV = false;
    std::string_view rest = s;
    int words = 0;
    while (true) {
        size_t dash = rest.find('-');
        // A third word fails, and so does the empty word after the dash in "top-".
        if (++words > 2 || !ApplyWord(rest.substr(0, dash), result, sawH, sawV))
            ctx.Fail(expected + v.Describe());
        if (dash == std::string_view::npos) break;
        rest = rest.substr(dash + 1);
    }
    out = result;
}

void FieldCodec<TextAlignment>::Write(const TextAlignment& v, std::string& out) {
    out += '"';
    // Both axes are written even when one was defaulted: "left" comes back out as "middle-left".
    out += kVerticalNames[static_cast<int>(v.vertical)];
    out += '-';
    out += kHorizontalNames[static_cast<int>(v.horizontal)];
    out += '"';
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize).Range(1, 512);  // glyphs are rasterised at this size
    t.Field("color", &Text::color);
    t.Field("alignment", &Text::alignment);
    t.Field("bold", &Text::bold);
    t.Field("outline", &Text::outline);
    t.Field("outlineColor", &Text::outlineColor);
    t.Field("outlineWidth", &Text::outlineWidth).Range(0, 64);
    t.Field("shadow", &Text::shadow);
    t.Field("shadowColor", &Text::shadowColor);
    t.Field("shadowOffset", &Text::shadowOffset).Range(-1000, 1000);
}

}  // namespace haul
