// AudioClip: an immutable block of 16-bit PCM with a name. Clips are shared assets, passed as
// shared pointers; back ends upload each clip once and key it by its id.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kolvant {

class AudioClip {
public:
    /// `samples` are interleaved, `channels` (1 or 2) per frame.
    AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples);
    /// Converts float samples in [-1, 1] (values outside are clamped).
    static std::shared_ptr<const AudioClip> FromFloat(std::string name, int frequency,
                                                      int channels, std::span<const float> data);

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    /// Frames (samples per channel).
    int64_t samples() const { return static_cast<int64_t>(pcm_.size()) / channels_; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    const std::vector<int16_t>& pcm() const { return pcm_; }
    /// The samples as floats in [-1, 1], interleaved.
    std::vector<float> GetData() const;
    /// Unique for the life of the process (never reused, unlike an address).
    uint64_t id() const { return id_; }

private:
    std::string name_;
    int frequency_;
    int channels_;
    std::vector<int16_t> pcm_;
    uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace kolvant
