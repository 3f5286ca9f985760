#pragma once
// The scene the renderer is measured on against plain GL: a ground slab and
// 99 flat-coloured boxes turning slowly on it, three lines of text, seen from
// above at a portrait phone's resolution. Both sides draw the same meshes
// with the same matrices, colours and glyphs.
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>

#include "engine/render/CameraMath.h"
#include "engine/render/Font.h"
#include "engine/render/Meshes.h"

namespace haul::reference {

struct MatchedBox {
    Mat4 model;
    Color color;
};

class MatchedScene {
  public:
    static constexpr int kBoxes = 100;  // the ground slab is box 0

    MatchedScene() {
        camera.position = {0, 13, -17};
        camera.rotation = QuatFromEuler({38, 0, 0});
        camera.fieldOfView = 55;
    }

    // The boxes of frame `frame`.
    const MatchedBox* Boxes(int frame) {
        boxes_[0] = {
            glm::translate(Mat4(1), Vec3(0, -0.6f, 0)) * glm::scale(Mat4(1), Vec3(22, 0.2f, 14)),
            Color{0.42f, 0.62f, 0.36f, 1}};
        const Color palette[6] = {{0.90f, 0.35f, 0.30f, 1}, {0.95f, 0.70f, 0.25f, 1},
                                  {0.35f, 0.60f, 0.90f, 1}, {0.65f, 0.45f, 0.85f, 1},
                                  {0.95f, 0.95f, 0.90f, 1}, {0.30f, 0.80f, 0.70f, 1}};
        float t = static_cast<float>(frame) / 60.0f;
        for (int i = 1; i < kBoxes; ++i) {
            int k = i - 1;
            Vec3 at(static_cast<float>(k % 11) * 1.6f - 8.0f, 0,
                    static_cast<float>(k / 11) * 1.6f - 6.4f);
            boxes_[i] = {glm::rotate(glm::translate(Mat4(1), at), t + 0.37f * static_cast<float>(k),
                                     Vec3(0, 1, 0)),
                         palette[(i * 7) % 6]};
        }
        return boxes_;
    }

    // The text lines: position (pixels, top-left origin) and size.
    struct Line {
        char text[64];
        Vec2 at;
        float size;
    };
    const Line* Lines(int w, int h, int frame) {
        float ui = static_cast<float>(w) / 540.0f;
        std::snprintf(lines_[0].text, sizeof lines_[0].text, "%d boxes  %dx%d", kBoxes, w, h);
        lines_[0].at = {20 * ui, 30 * ui};
        std::snprintf(lines_[1].text, sizeof lines_[1].text, "frame %d", frame);
        lines_[1].at = {20 * ui, 70 * ui};
        std::snprintf(lines_[2].text, sizeof lines_[2].text, "OpenGL + distance-field text");
        lines_[2].at = {20 * ui, static_cast<float>(h) - 60 * ui};
        for (Line& l : lines_) l.size = 30 * ui;
        return lines_;
    }
    static constexpr int kLines = 3;

    CameraView camera;
    Color textColor{1, 1, 1, 1};

  private:
    MatchedBox boxes_[kBoxes];
    Line lines_[kLines];
};

}  // namespace haul::reference
