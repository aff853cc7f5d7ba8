// AudioSource: plays one clip at a time, with its own volume, pitch and loop. Settings may be
// changed at any time; a playing source takes them up by the end of the frame.
#pragma once

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace kolvant {

class AudioSystem;

class AudioSource final : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    AudioClipPtr clip;
    float volume = 1;  ///< 0..1
    float pitch = 1;   ///< playback speed; 2 plays an octave up in half the time
    bool loop = false;
    /// Plays `clip` whenever the source becomes enabled.
    bool playOnAwake = true;
    bool mute = false;

    /// Plays `clip` from the start, cutting off what this source played.
    void Play();
    void Stop();
    /// Pauses a playing source; UnPause resumes a paused one from where it was.
    void Pause();
    void UnPause();
    /// False when stopped, paused, or when a non-looping clip has played out.
    bool isPlaying() const;
    /// Seconds into the clip.
    float time() const;
    void SetTime(float seconds);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;

    VoiceParams Params() const { return {volume, pitch, loop, mute}; }
    /// Creates the voice on first need; false when no audio system is installed.
    bool EnsureVoice();
    void PushParams();
    void ReleaseVoice();

    AudioSystem* system_ = nullptr;
    AudioBackend::VoiceId voice_ = 0;
    VoiceParams pushed_;
    size_t slot_ = 0;  // index in the system's list of voiced sources
};

}  // namespace kolvant
