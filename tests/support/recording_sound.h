// A sound player that records the effects asked for, as (channel, clip) in order, and the
// channels stopped; it plays nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "run/run_links.h"

namespace kolvant::testing {

class RecordingSound : public Behaviour, public SoundPlayer {
public:
    using Played = std::vector<std::pair<int, std::string>>;
    Played played;
    std::vector<int> stopped;

    void PlayAudioClip(int index, const std::string& clipName) override {
        played.emplace_back(index, clipName);
    }
    void StopAudioClip(int index) override { stopped.push_back(index); }
    size_t Count(int index, const std::string& clip) const {
        size_t n = 0;
        for (const auto& p : played) n += p.first == index && p.second == clip;
        return n;
    }
    /// On any channel.
    size_t Count(const std::string& clip) const {
        size_t n = 0;
        for (const auto& p : played) n += p.second == clip;
        return n;
    }
};

}  // namespace kolvant::testing
