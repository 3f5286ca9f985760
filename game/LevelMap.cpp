#include "game/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Canvas.h"
#include "levels/LevelPiece.h"

namespace haul {

namespace {
constexpr float kFieldOfView = 20;  // degrees: narrow, so heights hardly shift things
constexpr float kMargin = 10;       // world units of water round the level
}  // namespace

LevelMapModule::LevelMapModule(std::string path, int frame)
    : path_(std::move(path)), frame_(frame) {}

void LevelMapModule::AfterSceneLoad(Engine& engine, Scene& scene) {
    if (scene.buildIndex() != 0) return;
    Measure(scene);
    // The map shows the ground only: every screen of UI goes.
    for (Scene* s : {&engine.persistentScene(), &scene})
        for (GameObject* root : s->RootObjects())
            if (root->GetComponent<Canvas>() || root->GetComponentInChildren<Canvas>())
                root->SetActive(false);
}

void LevelMapModule::Measure(Scene& scene) {
    min_ = max_ = Vec2(0, 0);  // the truck's start is on every map
    for (const auto& object : scene.objects()) {
        const LevelPiece* piece = object->GetComponent<LevelPiece>();
        // The road, its finish and what is on it; scenery round it shows
        // where it falls within the margin.
        if (!piece || piece->kind == PieceKind::Look || piece->kind == PieceKind::Scenery) continue;
        const Transform& t = object->transform();
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f}) {
                Vec3 corner = t.TransformPoint(Vec3(piece->offset.x + sx * piece->footprint.x, 0,
                                                    piece->offset.y + sz * piece->footprint.y));
                min_ = glm::min(min_, Vec2(corner.x, corner.z));
                max_ = glm::max(max_, Vec2(corner.x, corner.z));
            }
    }
    measured_ = true;
}

void LevelMapModule::Render(Engine& engine) {
    Camera* camera = Camera::main();
    if (!measured_ || !camera) return;
    const float w = static_cast<float>(engine.platform().ScreenWidth());
    const float h = static_cast<float>(std::max(1, engine.platform().ScreenHeight()));
    const Vec2 centre = (min_ + max_) * 0.5f;
    const Vec2 half = (max_ - min_) * 0.5f + Vec2(kMargin, kMargin);
    // The screen's long side along the level's long side; looking straight
    // down with no turn, the screen's top is +z, turned a quarter, +x.
    const bool turned = (half.x > half.y) != (w > h);
    const float across = turned ? half.y : half.x, up = turned ? half.x : half.y;
    const float tanHalf = std::tan(glm::radians(kFieldOfView) * 0.5f);
    const float height = std::max(up / tanHalf, across / (tanHalf * (w / h)));

    camera->fieldOfView = kFieldOfView;
    camera->nearClipPlane = std::max(1.0f, height - 60);
    camera->farClipPlane = height + 60;
    camera->transform().SetPosition(Vec3(centre.x, height, centre.y));
    camera->transform().SetEulerAngles(Vec3(90, turned ? 90 : 0, 0));
    if (auto* render = engine.FindModule<RenderModule>()) {
        SkyStyle sky;
        sky.fogStart = height + 1000;
        sky.fogEnd = height + 2000;
        render->SetSky(sky);
        if (Renderer* renderer = render->renderer()) renderer->SetShadowDistance(height + 60);
    }
}

void LevelMapModule::AfterRender(Engine& engine) {
    if (written_ || engine.frameCount() < frame_) return;
    auto* render = engine.FindModule<RenderModule>();
    if (!render || !render->renderer()) {
        Log::Error("--map " + path_ + ": there is no picture without graphics");
        engine.Quit();
        return;
    }
    render->renderer()->Finish();
    Platform& p = engine.platform();
    std::vector<unsigned char> pixels = p.ReadPixels();
    written_ = WritePng(path_, p.ScreenWidth(), p.ScreenHeight(), pixels);
    if (written_)
        Log::Info("map " + path_);
    else
        Log::Error("--map: cannot write " + path_);
    engine.Quit();
}

}  // namespace haul
