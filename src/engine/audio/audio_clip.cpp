#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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

AudioClipPtr AudioClip::FromFloat(std::string name, int frequency, int channels,
                                  std::span<const float> data) {
    std::vector<int16_t> pcm(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        float v = std::isfinite(data[i]) ? std::clamp(data[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return std::make_shared<const AudioClip>(std::move(name), frequency, channels, std::move(pcm));
}

std::vector<float> AudioClip::GetData() const {
    std::vector<float> out(pcm_.size());
    for (size_t i = 0; i < pcm_.size(); ++i) out[i] = static_cast<float>(pcm_[i]) / 32767.0f;
    return out;
}

}  // namespace kolvant
