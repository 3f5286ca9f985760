// Build step: bakes the UI's distance-field font atlas once, so the game
// loads it instead of baking it at every start.
//
//     haul_bake_font_atlas OUT REGULAR.ttf BOLD.ttf
#include <cstdio>
#include <exception>

#include "engine/render/Font.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: haul_bake_font_atlas OUT REGULAR.ttf BOLD.ttf\n");
        return 2;
    }
    try {
        haul::FontAtlas atlas(argv[2], argv[3]);
        if (!atlas.Save(argv[1], argv[2], argv[3])) {
            std::fprintf(stderr, "haul_bake_font_atlas: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "haul_bake_font_atlas: %s\n", e.what());
        return 1;
    }
    return 0;
}
