// The interface between audio sources and whatever makes (or records) the sound. A back end
// owns voices: one per source that has ever played, reused for every later play.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/audio_clip.h"

namespace kolvant {

enum class AudioBackendKind {
    OpenAL,    ///< the system's default output device; silent when there is none
    Loopback,  ///< renders into memory; tests read what would have been heard
    Null,      ///< plays nothing, records every call (tests)
    Silent,    ///< plays nothing and keeps no record: a game without a window
};

/// What a voice needs to sound as its source says.
struct VoiceParams {
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    bool operator==(const VoiceParams&) const = default;
};

enum class VoiceState { Stopped, Playing, Paused };

/// Who is playing, for records and log lines.
struct VoiceOwner {
    int64_t sourceId = 0;
    std::string objectName;
};

class AudioBackend {
public:
    using VoiceId = uint32_t;

    virtual ~AudioBackend() = default;
    virtual AudioBackendKind kind() const = 0;

    virtual VoiceId CreateVoice(const VoiceOwner& owner) = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;

    /// Plays `clip` from its start, replacing whatever the voice played.
    virtual void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void UnPause(VoiceId voice) = 0;
    /// Volume, pitch, loop or mute changed while the voice holds a clip.
    virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;

    virtual VoiceState State(VoiceId voice) const = 0;
    /// Seconds into the clip.
    virtual float Time(VoiceId voice) const = 0;
    virtual void SetTime(VoiceId voice, float seconds) = 0;

    /// Once per frame with the real seconds that passed.
    virtual void Advance(float realSeconds) = 0;

    /// Silences everything while the player is away from the game; voices keep their state.
    virtual void SetMasterMute(bool muted) = 0;
};

}  // namespace kolvant
