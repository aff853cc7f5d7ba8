// UI sounds go through the audio manager's channels; without one the UI is silent.
#pragma once

#include <string>

#include "run/run_links.h"

namespace kolvant {

/// The channels the screens use.
namespace UIChannel {
inline constexpr int Click = 0;
inline constexpr int Failed = 2;
inline constexpr int Panel = 3;
inline constexpr int Warning = 6;
inline constexpr int Bubble = 8;
}  // namespace UIChannel

inline void PlayUISound(int channel, const std::string& clip) {
    if (SoundPlayer* player = SoundPlayer::Current()) player->PlayAudioClip(channel, clip);
}

}  // namespace kolvant
