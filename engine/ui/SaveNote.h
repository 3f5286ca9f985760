#pragma once
// The player's note that progress is not being saved: while the open
// preference store cannot commit (a save failed, or its file could not be
// read and is left alone), a small label across the top of the screen says
// so over every scene, and it goes once a save succeeds again. The game
// plays on either way; the note is what keeps a purchase or a finish from
// looking kept when it is not.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace haul {

class SaveNoteModule : public EngineModule {
  public:
    static constexpr const char* kObjectName = "ProgressNotSavedNote";
    static constexpr const char* kText = "Progress not saved";

    // Checked after the input of each frame (a click's save has just run)
    // and after each scene load.
    void AfterInput(Engine&) override { Refresh(); }
    void AfterSceneLoad(Engine&, Scene&) override { Refresh(); }

    // Whether the note is up now.
    bool shown() const;

  private:
    void Refresh();

    Ref<GameObject> note_;
};

}  // namespace haul
