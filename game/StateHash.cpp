#include "game/StateHash.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/data/Prefs.h"
#include "engine/physics/Rigidbody.h"
#include "levels/LevelProgress.h"
#include "loading/FillBarController.h"
#include "loading/TransportManager.h"

namespace haul {

void Digest::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h_ ^= p[i];
        h_ *= 1099511628211ull;
    }
}

std::string Digest::Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h_));
    return text;
}

namespace {

void HashVec3(Digest& d, const Vec3& v) {
    d.Value(v.x);
    d.Value(v.y);
    d.Value(v.z);
}

void HashObjects(Digest& d, const Scene& scene) {
    for (const auto& object : scene.objects()) {
        if (object->destroyed()) continue;
        d.Text(object->name());
        d.Value(object->activeSelf());
        const Transform& t = object->transform();
        HashVec3(d, t.position());
        Quat q = t.rotation();
        d.Value(q.w);
        d.Value(q.x);
        d.Value(q.y);
        d.Value(q.z);
        if (const Rigidbody* body = object->GetComponent<Rigidbody>()) {
            d.Value(body->isKinematic());
            HashVec3(d, body->velocity());
        }
    }
}

}  // namespace

std::string StateHash(Engine& engine) {
    Digest d;
    d.Value(engine.scene().buildIndex());
    d.Value(engine.frameCount());
    d.Value(Prefs::GetInt("Money", 0));
    d.Value(Prefs::GetInt("Upg", 0));
    d.Value(LevelProgress::Current());
    HashObjects(d, engine.persistentScene());
    HashObjects(d, engine.scene());
    if (FillBarController* meter = FillBarController::handle.Get()) d.Value(meter->currentAmount);
    if (TransportManager* manager = TransportManager::handle.Get()) {
        d.Value(manager->allSpawnedObjectList.size());
        for (const Ref<Transform>& item : manager->allSpawnedObjectList) {
            const Transform* t = item.Get();
            d.Value(t != nullptr);
            if (!t) continue;
            d.Text(t->gameObject().name());
            HashVec3(d, t->position());
        }
    }
    return d.Hex();
}

std::map<std::string, std::string> DataDigests(const std::string& assetsDir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> digests;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(assetsDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        Digest d;
        d.Bytes(bytes.data(), bytes.size());
        digests[fs::relative(it->path(), assetsDir, ec).generic_string()] = d.Hex();
    }
    return digests;
}

}  // namespace haul
