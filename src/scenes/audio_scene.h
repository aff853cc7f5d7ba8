// The game's sound: the audio manager with its clip table, its channels and the two music
// tracks, and the link through which the run reaches its music.
#pragma once

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant {

class AudioManager;

/// The run changes tracks through this; it passes on to the live audio manager.
class MusicLink : public Behaviour, public MusicPlayer {
public:
    void SetMusic(int index, float fadeDuration) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Builds the audio manager (it survives scene loads). The menu track plays from the start.
AudioManager& BuildAudioManager();

}  // namespace kolvant
