/*
 * Turns a widget and its frame into renderer calls, keeping no state between them. An image is
 * tinted and faded, fitted to its rect, given fill, border, texture and turn, then drawn once. A
 * text is drawn in layers at one anchor point: shadow, then outline, then the label itself.
 * Lengths authored in reference pixels pass through one uniform scale, so sizes and offsets grow
 * together.
 */
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace haul {

namespace {
Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Screen pixels per reference pixel; the smaller axis when they differ.
float UniformScale(const UiFrame& frame) {
    // A mirrored axis still gives a positive size: a scale of (2, -1.5) yields 1.5.
    return std::min(std::abs(frame.scale.x), std::abs(frame.scale.y));
}
}  // namespace

Rect ImageDrawRect(const Image& image, const Rect& screen) {
    const Sprite* s = image.sprite.get();
    // Past this test neither division below can meet a zero height, of sprite or screen; an image
    // without a usable sprite simply fills the rect.
    if (!image.preserveAspect || !s || s->width <= 0 || s->height <= 0 || screen.h <= 0)
        return screen;
    float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
    float w = screen.w, h = screen.h;
    // A 200x100 sprite has aspect 2. In a 300x100 rect, 3 > 2, so the width shrinks to 200 and x
    // moves in by 50; in a 100x100 rect the height shrinks to 50 and y moves down by 25.
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {screen.x + (screen.w - w) * 0.5f, screen.y + (screen.h - h) * 0.5f, w, h};
}

UiImage ImageDrawParams(const Image& image, float pixelScale) {
    UiImage params;
    params.fill = image.filled ? image.fillAmount() : 1.0f;
    // Without a border the nine-slice fields keep their UiImage defaults.
    if (const Sprite* s = image.sprite.get(); s && s->border > 0) {
        params.border = static_cast<float>(s->border);
        params.textureSize = {static_cast<float>(s->width), static_cast<float>(s->height)};
        params.borderScale = pixelScale;
    }
    return params;
}

Vec2 TextOrigin(const TextAlignment& alignment, const Rect& rect) {
    float x = rect.x, y = rect.y;
    // Left and top need no branch, as they are the rect's own corner. For {10, 20, 100, 40},
    // Center with Middle gives (60, 40).
    if (alignment.horizontal == HorizontalAlign::Center) x += rect.w * 0.5f;
    if (alignment.horizontal == HorizontalAlign::Right) x += rect.w;
    if (alignment.vertical == VerticalAlign::Middle) y += rect.h * 0.5f;
    if (alignment.vertical == VerticalAlign::Bottom) y += rect.h;
    return {x, y};
}

TextAnchor TextAnchorFor(const TextAlignment& alignment) {
    // Rows of three: vertical 1 with horizontal 2 gives 5. This ties the order of TextAnchor's
    // values to the orders of both alignment enums, so none can be reordered alone.
    return static_cast<TextAnchor>(static_cast<int>(alignment.vertical) * 3 +
                                   static_cast<int>(alignment.horizontal));
}

float ImageTurnDegrees(const Image& image) {
    float z = image.transform().localEulerAngles().z;  // 0..360
    // 350 becomes -10, while exactly 180 stays 180.
    return z > 180 ? z - 360 : z;
}

void PaintImage(Renderer& renderer, const Image& image, const UiFrame& frame, Color tint) {
    Color color = Faded(Multiply(image.color, tint), frame.alpha);
    if (color.a <= 0) return;
    Rect r = ImageDrawRect(image, frame.ScreenRect());
    UiImage params = ImageDrawParams(image, UniformScale(frame));
    // With no sprite the default texture stays and the rect is still drawn in its colour.
    if (image.sprite) params.texture = renderer.TextureFor(*image.sprite);
    params.rotation = glm::radians(ImageTurnDegrees(image));
    renderer.DrawRect({r.x, r.y, r.w, r.h}, color, params);
}

float TextPixelSize(const Text& text, const UiFrame& frame) {
    return text.fontSize * UniformScale(frame);
}

void PaintText(Renderer& renderer, const Text& text, const UiFrame& frame) {
    if (text.text.empty() || frame.alpha <= 0) return;
    float scale = UniformScale(frame);
    float size = TextPixelSize(text, frame);
    Vec2 at = TextOrigin(text.alignment, frame.ScreenRect());
    TextAnchor anchor = TextAnchorFor(text.alignment);
    FontStyle style = text.bold ? FontStyle::Bold : FontStyle::Regular;
    if (text.shadow)
        renderer.DrawText(text.text, at + text.shadowOffset * scale, size,
                          Faded(text.shadowColor, frame.alpha), anchor, style);
    if (text.outline) {
        // Eight copies around the label make an outline of even width.
        float d = text.outlineWidth * scale;
        // 0.7071 is about 1/√2, which puts the corner copies at distance d as well: d = 2 gives
        // 1.41 on each axis, where the full 2 would land 2.83 away.
        float diagonal = d * 0.7071f;
        const Vec2 offsets[8] = {{d, 0},
                                 {-d, 0},
                                 {0, d},
                                 {0, -d},
                                 {diagonal, diagonal},
                                 {-diagonal, diagonal},
                                 {diagonal, -diagonal},
                                 {-diagonal, -diagonal}};
        Color c = Faded(text.outlineColor, frame.alpha);
        for (const Vec2& o : offsets) renderer.DrawText(text.text, at + o, size, c, anchor, style);
    }
    // Drawn last so that the shadow and the outline copies lie beneath it.
    renderer.DrawText(text.text, at, size, Faded(text.color, frame.alpha), anchor, style);
}

}  // namespace haul
