#pragma once
// How each widget turns into renderer calls. The geometry helpers are free of
// GL, so tests check them headless.
#include "engine/core/Math.h"
#include "engine/render/Font.h"
#include "engine/render/UiGeometry.h"
#include "engine/ui/RectTransform.h"

namespace haul {

class Image;
class Renderer;
class Text;
struct TextAlignment;

// The rect an image draws in: `screen`, or with preserveAspect the largest
// rect of the sprite's aspect centred inside it.
Rect ImageDrawRect(const Image& image, const Rect& screen);
// Fill and nine-slice border of an image whose sprite pixels are drawn at
// `pixelScale` screen pixels each; the texture is the renderer's to fill in.
UiImage ImageDrawParams(const Image& image, float pixelScale);

// The point of `rect` that text of this alignment is anchored at, and the
// matching anchor of the text block.
Vec2 TextOrigin(const TextAlignment& alignment, const Rect& rect);
TextAnchor TextAnchorFor(const TextAlignment& alignment);
// The em size, in screen pixels, that a text in this frame is drawn at.
float TextPixelSize(const Text& text, const UiFrame& frame);

// `tint` multiplies the image colour (a button's state); the frame's alpha
// fades both widgets.
// The turn of an image on screen: its Transform's local z angle, in degrees
// from -180 to 180, counter-clockwise positive.
float ImageTurnDegrees(const Image& image);
void PaintImage(Renderer& renderer, const Image& image, const UiFrame& frame, Color tint);
void PaintText(Renderer& renderer, const Text& text, const UiFrame& frame);

}  // namespace haul
