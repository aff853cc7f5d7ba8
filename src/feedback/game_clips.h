// The game's sounds: the names it plays them by and how each is synthesised. They are handed to
// the engine's clip library when the game starts, the menu music first as it plays first.
#pragma once

#include <string_view>

#include "engine/audio/audio_clip.h"

namespace kolvant {

struct GameClips {
    static constexpr std::string_view kLava = "Lava";
    static constexpr std::string_view kMenuMusic = "MenuMusic";
    static constexpr std::string_view kRunMusic = "RunMusic";

    /// Registers every clip of the game with the clip library; later calls do nothing.
    static void Register();
    /// The clip of that name, registering the game's clips first if need be.
    static AudioClipPtr Get(std::string_view name);
};

}  // namespace kolvant
