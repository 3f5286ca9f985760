#pragma once
// Item pictures drawn on first use (Sprite::Pixels), from drawings the game
// hands over: "builtin:icon/<kind>/<rrggbb>" draws the drawing named <kind>
// in that colour, 128 x 128 pixels. A drawing is a stack of layers, each a
// shape (a signed distance: negative inside) in a colour made from the
// picture's colour; the layers are composited bottom first.
//
// The drawings' text:
//   {"icons": {"<kind>": {"shapes": {"<name>": <shape>, ...},   (optional, for "use")
//                         "layers": [{"shape": <shape>, "colour": <colour>}, ...]}}}
// A shape (coordinates in pixels, y down, the picture's centre at [64, 64]):
//   {"box": {"centre": [x, y], "half": [hx, hy], "radius": r}}   a rounded box
//   {"circle": {"centre": [x, y], "radius": r}}
//   {"segment": {"from": [x, y], "to": [x, y], "halfWidth": w}}
//   {"stripe": {"axis": "x"|"y"|"diagonal", "through": [x, y], "halfWidth": w}}
//     a band across the picture: x = const, y = const, or the falling diagonal
//   {"union": [<shape>, ...]}, {"intersection": [<shape>, ...]},
//   {"difference": [<shape>, <shape cut out>]}
//   {"grow": {"by": d, "shape": <shape>}}            d pixels fatter (thinner when negative)
//   {"ring": {"halfWidth": w, "shape": <shape>}}     a band w either side of its edge
//   {"clip": {"shape": <shape>, "to": <shape>}}      the shape, stopped where `to` ends
//   {"use": "<name>"}                                 a shape of "shapes"
// A colour: {"shade": k} (the picture's colour times k; k 1 when absent) or
// {"rgb": [r, g, b]} (0..1), with "light": {"centre": [x, y], "radius": r}
// for a soft light from the top left.
#include <string>

#include "engine/data/Sprite.h"

namespace haul {

// Reads and checks `text` (named `file` in messages) and draws its icons from
// now on; throws DataError naming the file and the field of a bad drawing.
void UseIconDrawings(const std::string& text, const std::string& file);
// The kinds handed over, in name order.
std::vector<std::string> IconKinds();

// Null for a name that is not "builtin:icon/<kind>/<rrggbb>" of a known kind.
SpritePtr MakeIconSprite(const std::string& name);

}  // namespace haul
