#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/FieldTypes.h"

// What a piece of a level is and the ground it takes: the road a truck
// drives on, the finish, something in the way, or the scenery around it.
// The level checks read it; nothing reads it while the game runs.
enum class PieceKind { Road = 0, Finish = 1, Obstacle = 2, Scenery = 3, Look = 4 };

namespace haul {
template <>
struct EnumRange<PieceKind> {
    static constexpr int min = 0, max = 4;
};
}  // namespace haul

class LevelPiece : public haul::Component {
    HAUL_COMPONENT(LevelPiece)
  public:
    PieceKind kind = PieceKind::Road;
    // The piece's footprint on the ground: a rectangle of this size (local
    // x across, local z along), centred at `offset` from the piece's origin.
    haul::Vec2 footprint{8, 10};
    haul::Vec2 offset{0, 0};

    static void Describe(haul::TypeBuilder<LevelPiece>& t);
};
