// AudioClip: an immutable block of 16-bit PCM with a name. Clips are shared assets, passed as
// shared pointers; back ends upload each clip once and key it by its id.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kolvant {

class AudioClip {
public:
    /// `samples` are interleaved, `channels` (1 or 2) per frame.
    AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples);
    /// A clip whose samples are made later, once, by `make`: by whoever calls Make first, or
    /// by the first reader of the samples (which waits if another thread is making them).
    AudioClip(std::string name, int frequency, int channels,
              std::function<std::vector<int16_t>()> make);
    /// As above, with its length known before the samples exist (a loop of a set length): its
    /// length can be read without waiting, and what `make` returns is fitted to `frames`.
    AudioClip(std::string name, int frequency, int channels, int64_t frames,
              std::function<std::vector<int16_t>()> make);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    /// Converts float samples in [-1, 1] (values outside are clamped).
    static std::shared_ptr<const AudioClip> FromFloat(std::string name, int frequency, int channels,
                                                      std::span<const float> data);
    /// Float samples in [-1, 1] as 16-bit PCM (values outside are clamped).
    static std::vector<int16_t> ToPcm(std::span<const float> data);

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    /// Frames (samples per channel).
    int64_t samples() const {
        return knownFrames_ >= 0 ? knownFrames_ : static_cast<int64_t>(pcm().size()) / channels_;
    }
    /// True when the length is known before the samples are made.
    bool lengthKnown() const { return knownFrames_ >= 0; }
    /// Seconds at pitch 1.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    const std::vector<int16_t>& pcm() const {
        if (!ready_.load(std::memory_order_acquire)) Make(true);
        return pcm_;
    }
    /// True once the samples are there (reading them will not wait).
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    /// Makes the samples now unless they are made or being made; with `wait`, returns only
    /// once they are there.
    void Make(bool wait = false) const;
    /// The samples as floats in [-1, 1], interleaved.
    std::vector<float> GetData() const;
    /// Unique for the life of the process (never reused, unlike an address).
    uint64_t id() const { return id_; }

private:
    std::string name_;
    int frequency_;
    int channels_;
    mutable std::vector<int16_t> pcm_;
    uint64_t id_;
    int64_t knownFrames_ = -1;
    struct Pending;
    std::unique_ptr<Pending> pending_;
    mutable std::atomic<bool> ready_{true};
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace kolvant
