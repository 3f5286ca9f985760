/*
 * Collects the transforms changed since the last Take, each listed once however often it changes;
 * listedAsChanged_ mirrors membership of the list and spares a search.
 */
#include "engine/core/TransformChanges.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace haul {

namespace {
// Never destroyed: a transform may outlive the statics at exit.
std::vector<Transform*>& Listed() {
    static auto* listed = [] {
        auto* v = new std::vector<Transform*>;
        v->reserve(1024);
        return v;
    }();
    return *listed;
}
}  // namespace

void TransformChanges::Track() {
    tracking_ = true;
}

void TransformChanges::Take(std::vector<Transform*>& out) {
    out.clear();
    // Swapping hands the caller's emptied buffer back for reuse. The pointers taken are no longer
    // covered by Forget, so use them before any of those transforms is destroyed.
    std::swap(out, Listed());
    for (Transform* t : out) t->listedAsChanged_ = false;
}

void TransformChanges::Note(Transform& t) {
    if (t.listedAsChanged_) return;
    t.listedAsChanged_ = true;
    Listed().push_back(&t);
}

void TransformChanges::Forget(Transform& t) {
    if (!t.listedAsChanged_) return;
    auto& v = Listed();
    v.erase(std::remove(v.begin(), v.end(), &t), v.end());
    t.listedAsChanged_ = false;
}

}  // namespace haul
