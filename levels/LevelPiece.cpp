/*
 * Registers a level piece's fields by name; footprint, a size, starts at zero, while offset may go
 * negative.
 */
#include "levels/LevelPiece.h"

#include "engine/data/Registry.h"

void LevelPiece::Describe(haul::TypeBuilder<LevelPiece>& t) {
    t.Field("kind", &LevelPiece::kind)
        .Field("footprint", &LevelPiece::footprint)
        .Range(0, 1000)
        .Field("offset", &LevelPiece::offset)
        .Range(-1000, 1000);
}
