// A back end that plays nothing. It keeps time like a real device (a clip ends after its length
// divided by its pitch), so isPlaying reads the same as with sound, and it records every call
// so tests can assert what the game asked to hear.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace kolvant {

struct AudioCall {
    enum class Kind { Play, Stop, Pause, UnPause, Change };
    Kind kind;
    std::string clip;  // the voice's clip name; empty when it has none
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    int64_t sourceId = 0;
    std::string objectName;
    int64_t frame = 0;  // the engine's frame count when made (0 without an engine)
};

class NullAudioBackend final : public AudioBackend {
public:
    /// `record` false: the silent stand-in for a missing device, which keeps no record.
    explicit NullAudioBackend(bool record = true) : record_(record) {}

    AudioBackendKind kind() const override { return AudioBackendKind::Null; }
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
    void Advance(float realSeconds) override;
    void SetMasterMute(bool muted) override { masterMuted_ = muted; }
    bool masterMuted() const { return masterMuted_; }

    bool recording() const { return record_; }
    /// Oldest first. Long runs keep only the latest kMaxCalls.
    const std::deque<AudioCall>& calls() const { return calls_; }
    /// Plays only, optionally of one clip name.
    std::vector<AudioCall> Plays(const std::string& clip = {}) const;
    size_t CountPlays(const std::string& clip) const { return Plays(clip).size(); }
    /// Calls of one kind on the source whose instance id is given (all sources for 0).
    std::vector<AudioCall> CallsOf(AudioCall::Kind kind, int64_t sourceId = 0) const;
    void ClearCalls() { calls_.clear(); }
    /// Voices sounding now.
    int PlayingCount() const;

    static constexpr size_t kMaxCalls = 1 << 16;

private:
    struct Voice {
        VoiceOwner owner;
        AudioClipPtr clip;
        VoiceParams params;
        VoiceState state = VoiceState::Stopped;
        double position = 0;  // seconds into the clip
    };
    void Record(AudioCall::Kind kind, const Voice& voice);

    bool record_;
    bool masterMuted_ = false;
    VoiceId nextId_ = 1;
    std::unordered_map<VoiceId, Voice> voices_;
    std::deque<AudioCall> calls_;
};

}  // namespace kolvant
