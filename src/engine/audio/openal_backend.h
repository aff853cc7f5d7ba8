// OpenAL back ends: the system's output device, and a loopback device that mixes into memory
// so tests can measure what would have been heard. Sources are non-positional (2D sound).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace kolvant {

class OpenALBackend : public AudioBackend {
public:
    /// The named output device (empty: the default), or null when it cannot be opened.
    static std::unique_ptr<OpenALBackend> OpenDevice(const std::string& name = {});
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

    AudioBackendKind kind() const override { return AudioBackendKind::OpenAL; }
    VoiceId CreateVoice(const VoiceOwner& owner) override;
    void DestroyVoice(VoiceId voice) override;
    void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void Pause(VoiceId voice) override;
    void UnPause(VoiceId voice) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    VoiceState State(VoiceId voice) const override;
    float Time(VoiceId voice) const override;
    void SetTime(VoiceId voice, float seconds) override;
    void Advance(float /*realSeconds*/) override { StartWaiting(); }
    void SetMasterMute(bool muted) override;

    /// Buffers currently uploaded (one per clip played).
    size_t BufferCount() const { return buffers_.size(); }

protected:
    // OpenAL's handles, kept opaque so only this folder's sources include OpenAL.
    OpenALBackend(void* device, void* context);
    void MakeCurrent() const;
    /// Starts the voices whose clips were still being made when played, now that they are.
    void StartWaiting();

    void* device_;
    void* context_;

private:
    struct Voice {
        unsigned source = 0;
        AudioClipPtr clip;  // keeps the clip (and so its buffer) alive while attached
        // Played before its clip's samples were made: it starts once they are. Until then it
        // counts as playing (or paused), at its start.
        bool waiting = false;
        bool waitingPaused = false;
        VoiceParams waitingParams;
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        unsigned buffer = 0;
    };
    unsigned BufferFor(const AudioClipPtr& clip);
    void Start(Voice& v, const AudioClipPtr& clip, const VoiceParams& params);
    void ApplyParams(unsigned source, const VoiceParams& params);
    const Voice* Find(VoiceId voice) const;

    VoiceId nextId_ = 1;
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<uint64_t, Buffer> buffers_;
    int waitingCount_ = 0;
};

/// Mixes in memory at a fixed rate, to stereo floats. Each engine frame renders the frame's
/// real seconds into `captured()`, so stepping the engine is time passing; `Render` mixes more
/// on demand.
class LoopbackAudioBackend final : public OpenALBackend {
public:
    static constexpr int kChannels = 2;

    /// Null when the loopback extension is missing.
    static std::unique_ptr<LoopbackAudioBackend> Open(int frequency = 48000);

    AudioBackendKind kind() const override { return AudioBackendKind::Loopback; }
    void Advance(float realSeconds) override;

    int frequency() const { return frequency_; }
    /// Mixes `frames` frames, returns them and appends them to `captured()`.
    std::vector<float> Render(int frames);
    /// Interleaved stereo, everything mixed since opening or the last clear.
    const std::vector<float>& captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }
    /// Whether engine frames mix (on by default).
    bool renderOnAdvance = true;

private:
    using AnyFn = void (*)();
    LoopbackAudioBackend(void* device, void* context, int frequency, AnyFn render);
    void Mix(int frames);

    int frequency_;
    AnyFn render_;
    double owedFrames_ = 0;  // fractions of a frame carried between engine frames
    std::vector<float> captured_;
};

}  // namespace kolvant
