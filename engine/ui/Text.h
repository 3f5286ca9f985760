#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldCodec.h"

namespace haul {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// Where a label sits in its rect. In data: "top-left", "middle-center",
// "bottom-right", or one word ("left", "top", "center") with the other axis
// in the middle.
struct TextAlignment {
    HorizontalAlign horizontal = HorizontalAlign::Center;
    VerticalAlign vertical = VerticalAlign::Middle;
    friend bool operator==(const TextAlignment&, const TextAlignment&) = default;
};

template <>
struct FieldCodec<TextAlignment> {
    static const char* TypeName() { return "alignment {\"horizontal\", \"vertical\"}"; }
    static void Read(const DataValue& v, TextAlignment& out, LoadContext& ctx);
    static void Write(const TextAlignment& v, std::string& out);
};

// A one-line label in its RectTransform. The outline and the shadow keep it
// readable over a busy 3D scene.
class Text : public Component {
    HAUL_COMPONENT(Text)
  public:
    std::string text;
    float fontSize = 40;  // reference pixels
    Color color{0, 0, 0, 1};
    TextAlignment alignment;
    bool bold = false;
    bool outline = false;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 3;  // reference pixels
    bool shadow = false;
    Color shadowColor{0, 0, 0, 0.5f};
    Vec2 shadowOffset{3, 4};  // reference pixels, y down

    void SetText(std::string value) { text = std::move(value); }

    static void Describe(TypeBuilder<Text>& t);
};

}  // namespace haul
