// The single owner of music and sound effects: one music source that fades between tracks and
// eases its pitch with the run, and a row of effect channels addressed by number. Survives scene
// loads; a later instance destroys its own object.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/singleton.h"
#include "run/run_links.h"

namespace kolvant {

class AudioSource;

/// One row of the clip table.
struct Sounds {
    /// Lookup key, compared exactly.
    std::string name;
    AudioClipPtr clip;
    float volume = 1.0f;  ///< [0, 1]
    float pitch = 1.0f;   ///< [0.1, 3]
    bool loop = false;
    bool playOnAwake = false;
};

class AudioManager : public Behaviour, public Singleton<AudioManager>, public SoundPlayer {
public:
    Ref<AudioSource> MusicSource;
    /// 0 the menu track, 1 the run track.
    std::vector<AudioClipPtr> MusicClips;
    float MusicVolume = 0.4f;
    /// Master factor of sound effects, taken at play time.
    float SoundVolume = 1.0f;
    /// Effect sources added when created; the game needs SoundChannel::Count.
    int noOfSources = 6;
    std::vector<Sounds> sounds;
    /// The channels: index = channel number.
    std::vector<Ref<AudioSource>> ClipSource;
    RoutineHandle pitchLerpSequence;
    RoutineHandle musicFadeSequence;
    float normalPitch = 1.0f;
    float lowestPitch = 0.6f;
    float highestPitch = 1.2f;
    /// The pitch the music returns to after slow motion.
    float currentPitch = 1.0f;

    void PlayAudioClip(int index, const std::string& clipName) override;
    void StopAudioClip(int index) override;
    void SetMusicVolume(float volume);
    /// Cross-fades to MusicClips[index] on scaled time.
    void SetMusic(int index, float fadeDuration);
    /// Eases the music pitch on real time.
    void SetMusicPitch(float targetPitch, float duration);
    void SetTempo_Normal(bool reset, float duration);
    void SetTempo_SlowMo(float duration);
    void SetHighestTempo(float duration);
    /// The pitch from a 0..1 progress, unless the shield holds it at its highest.
    void SetIncrementalTemp(float pitch, float duration);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Routine FadeToNewTrack(AudioClipPtr newClip, float fadeDuration);
    Routine LerpMusicPitch(float targetPitch, float duration);
    AudioSource* Channel(int index) const;
};

}  // namespace kolvant
