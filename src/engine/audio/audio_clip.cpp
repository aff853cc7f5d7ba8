/*
 * Holds 16-bit samples that are either given at construction or made on first need. For a deferred
 * clip, Make lets one thread run the maker while others wait or return, then publishes the result
 * through ready_, after which pcm_ no longer changes. Lengths are kept to whole frames, and ToPcm
 * and GetData convert from and to floats on one scale.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "engine/core/startup_trace.h"

namespace kolvant {

namespace {
// Starts at 1, so no clip is given id 0 at the start.
std::atomic<uint64_t> nextClipId{1};
}

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      frequency_(std::max(1, frequency)),
      channels_(std::clamp(channels, 1, 2)),
      pcm_(std::move(samples)),
      id_(nextClipId.fetch_add(1)) {
    // A trailing partial frame would make the back ends read past the end.
    pcm_.resize(pcm_.size() - pcm_.size() % static_cast<size_t>(channels_));
}

// Exists only for clips whose samples are made later. Its mutex guards making and make, and done
// wakes the readers waiting for the samples.
struct AudioClip::Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool making = false;
    std::function<std::vector<int16_t>()> make;
};

AudioClip::AudioClip(std::string name, int frequency, int channels,
                     std::function<std::vector<int16_t>()> make)
    : name_(std::move(name)),
      frequency_(std::max(1, frequency)),
      channels_(std::clamp(channels, 1, 2)),
      id_(nextClipId.fetch_add(1)),
      pending_(std::make_unique<Pending>()),
      ready_(false) {
    pending_->make = std::move(make);
}

AudioClip::AudioClip(std::string name, int frequency, int channels, int64_t frames,
                     std::function<std::vector<int16_t>()> make)
    : AudioClip(std::move(name), frequency, channels, std::move(make)) {
    // A negative length becomes 0, because a negative knownFrames_ means the length is not known.
    knownFrames_ = std::max<int64_t>(0, frames);
}

// Defined here because the unique_ptr needs the complete Pending type to delete it.
AudioClip::~AudioClip() = default;

void AudioClip::Make(bool wait) const {
    if (ready()) return;
    Pending& p = *pending_;
    std::unique_lock lock(p.mutex);
    // Checked again because another thread may have finished while this one waited for the mutex.
    if (ready()) return;
    const bool traced = StartupTrace::On();
    const double began = traced ? StartupTrace::NowMs() : 0;
    if (p.making) {
        if (wait) {
            p.done.wait(lock, [&] { return ready(); });
            if (traced)
                StartupTrace::MarkTook("waited for clip " + name_, StartupTrace::NowMs() - began);
        }
        return;
    }
    // This flag is not cleared afterwards, so make runs at most once. The lock is dropped while it
    // runs so that callers who do not wait can return at once.
    p.making = true;
    auto make = std::move(p.make);
    lock.unlock();
    std::vector<int16_t> pcm = make ? make() : std::vector<int16_t>{};
    // A known length wins over what make returned: 100 stereo frames become exactly 200 samples,
    // cut or padded with zeros.
    if (knownFrames_ >= 0)
        pcm.resize(static_cast<size_t>(knownFrames_) * static_cast<size_t>(channels_));
    else
        pcm.resize(pcm.size() - pcm.size() % static_cast<size_t>(channels_));
    // A reader that makes its clip waits for it: that is the stall worth seeing.
    if (traced)
        StartupTrace::MarkTook(
            "clip " + name_ + (wait ? " synthesised by its reader" : " synthesised"),
            StartupTrace::NowMs() - began);
    lock.lock();
    // The samples must be in place before ready_ is set. The release store pairs with the acquire
    // load in pcm(), which lets readers skip the mutex.
    pcm_ = std::move(pcm);
    ready_.store(true, std::memory_order_release);
    p.done.notify_all();
}

std::vector<int16_t> AudioClip::ToPcm(std::span<const float> data) {
    std::vector<int16_t> pcm(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        // NaN would pass through clamp and has no defined rounding, so it becomes silence, as do
        // infinities. On this scale 1 gives 32767 and 0.5 gives 16384.
        float v = std::isfinite(data[i]) ? std::clamp(data[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

AudioClipPtr AudioClip::FromFloat(std::string name, int frequency, int channels,
                                  std::span<const float> data) {
    return std::make_shared<const AudioClip>(std::move(name), frequency, channels, ToPcm(data));
}

std::vector<float> AudioClip::GetData() const {
    // Makes the samples if they are not there yet, so this call can block.
    const std::vector<int16_t>& pcm = this->pcm();
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32767.0f;
    return out;
}

}  // namespace kolvant
