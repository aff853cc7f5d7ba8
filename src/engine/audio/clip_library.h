// The clips the game registers, looked up by the names it plays them by. Each is synthesised
// once from its recipe, in the background in the order the clips were registered (or by the
// first reader that gets there sooner), and kept for the life of the process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth.h"

namespace kolvant {

/// How one clip is made.
struct ClipRecipe {
    std::string name;
    /// A loop plays on without a seam; every other clip is a one-shot effect.
    bool loop = false;
    std::function<synth::Buffer()> make;
    /// Frames the clip will have, when known before it is made (-1: not known). Such a clip's
    /// length is there at once, and a back end may start it once its samples are.
    int64_t frames = -1;
};

class ClipLibrary {
public:
    /// Adds clips, to be made after those registered before, in the order given. A name that is
    /// already registered keeps its first recipe.
    static void Register(const std::vector<ClipRecipe>& recipes);
    /// While held, the background starts no further clip (one begun is finished, and a reader
    /// still makes the clip it asks for); released, it goes on in order.
    static void HoldBackground(bool held);
    /// The clip of that name (its samples are made on first use), or null for an unknown name.
    static AudioClipPtr Get(std::string_view name);
    /// A new clip of that name made now, past the cache (null for an unknown name).
    static AudioClipPtr Synthesize(std::string_view name);
    /// The one-shot clips, in the order registered.
    static std::vector<std::string> EffectNames();
    /// The looping clips, in the order registered.
    static std::vector<std::string> LoopNames();
    static bool IsLoop(std::string_view name);
};

}  // namespace kolvant
