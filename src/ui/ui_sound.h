// UI sounds go through the audio manager's channels; without one the UI is silent.
#pragma once

#include <string>

#include "run/run_links.h"
#include "run/sound_channels.h"

namespace kolvant {

inline void PlayUISound(int channel, const std::string& clip) {
    if (SoundPlayer* player = SoundPlayer::Current()) player->PlayAudioClip(channel, clip);
}

}  // namespace kolvant
