#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace kolvant {

namespace {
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

AudioClip::~AudioClip() = default;

void AudioClip::Make(bool wait) const {
    if (ready()) return;
    Pending& p = *pending_;
    std::unique_lock lock(p.mutex);
    if (ready()) return;
    if (p.making) {
        if (wait) p.done.wait(lock, [&] { return ready(); });
        return;
    }
    p.making = true;
    auto make = std::move(p.make);
    lock.unlock();
    std::vector<int16_t> pcm = make ? make() : std::vector<int16_t>{};
    pcm.resize(pcm.size() - pcm.size() % static_cast<size_t>(channels_));
    lock.lock();
    pcm_ = std::move(pcm);
    ready_.store(true, std::memory_order_release);
    p.done.notify_all();
}

std::vector<int16_t> AudioClip::ToPcm(std::span<const float> data) {
    std::vector<int16_t> pcm(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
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
    const std::vector<int16_t>& pcm = this->pcm();
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32767.0f;
    return out;
}

}  // namespace kolvant
