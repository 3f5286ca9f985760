#include "game/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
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

namespace {

// Whether the footprint of `obstacle` reaches onto the ground of `road`
// (within a unit): an obstacle in the way, not a rock on an island.
bool OnRoad(const GameObject& obstacle, const GameObject& road, const LevelPiece& piece) {
    const Vec3 local = road.transform().InverseTransformPoint(obstacle.transform().position());
    const Vec3 scale = glm::max(glm::abs(road.transform().lossyScale()), Vec3(1e-3f));
    return std::abs(local.x - piece.offset.x) < 0.5f * piece.footprint.x + 1.0f / scale.x &&
           std::abs(local.z - piece.offset.y) < 0.5f * piece.footprint.y + 1.0f / scale.z;
}

// A red ring round an obstacle in the way, wide enough to see from high up.
void Ring(Scene& scene, const GameObject& obstacle, float radius) {
    GameObject* ring = scene.CreateObject("MapRing");
    auto* line = ring->AddComponent<LineRenderer>();
    line->positions.clear();
    const Vec3 c = obstacle.transform().position() + Vec3(0, 0.3f, 0);
    for (int k = 0; k <= 24; ++k) {
        const float a = glm::radians(15.0f * static_cast<float>(k));
        line->positions.push_back(c + Vec3(std::cos(a), 0, std::sin(a)) * radius);
    }
    line->width = 0.45f;
    line->color = Color(0.86f, 0.1f, 0.1f, 1);
}

}  // namespace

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

    // Obstacles in the way are small from up here: each gets a ring.
    std::vector<std::pair<const GameObject*, const LevelPiece*>> roads;
    for (const auto& object : scene.objects())
        if (const LevelPiece* piece = object->GetComponent<LevelPiece>();
            piece && piece->kind == PieceKind::Road)
            roads.emplace_back(object.get(), piece);
    std::vector<std::pair<const GameObject*, float>> rings;
    for (const auto& object : scene.objects()) {
        const LevelPiece* piece = object->GetComponent<LevelPiece>();
        if (!piece || piece->kind != PieceKind::Obstacle) continue;
        for (const auto& [road, roadPiece] : roads)
            if (OnRoad(*object, *road, *roadPiece)) {
                const Vec3 s = glm::abs(object->transform().lossyScale());
                const float size = std::max(piece->footprint.x * s.x, piece->footprint.y * s.z);
                rings.emplace_back(object.get(), 0.5f * size + 1.2f);
                break;
            }
    }
    for (const auto& [obstacle, radius] : rings) Ring(scene, *obstacle, radius);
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
