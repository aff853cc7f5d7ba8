// Every sound of the game, synthesised in the background from the first lookup on and kept for
// the life of the process. Clips are looked up by the names the game plays them by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace kolvant {

class ClipLibrary {
public:
    static constexpr std::string_view kLava = "Lava";
    static constexpr std::string_view kMenuMusic = "MenuMusic";
    static constexpr std::string_view kRunMusic = "RunMusic";

    /// The clip of that name (generated on the first request), or null for an unknown name.
    static AudioClipPtr Get(std::string_view name);
    /// A new clip of that name made now, past the cache (null for an unknown name).
    static AudioClipPtr Synthesize(std::string_view name);
    /// The one-shot sound effects, by the names the game plays them.
    static const std::vector<std::string>& EffectNames();
    /// The looping clips: the lava and the two music tracks.
    static const std::vector<std::string>& LoopNames();
    static bool IsLoop(std::string_view name);
};

}  // namespace kolvant
