/*
 * Plays effects by copying a named table row into a numbered channel's source, and changes the
 * music through coroutines on one music source. Fades write its volume and pitch eases write its
 * pitch, so one of each can run side by side, while a new one stops the previous of its kind. The
 * tempo methods all end in SetMusicPitch and share currentPitch, which slow motion leaves alone so
 * that SetTempo_Normal can return to it.
 */
#include "feedback/audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/singleton.h"
#include "engine/core/time.h"
#include "run/sound_channels.h"

namespace kolvant {

void AudioManager::Awake() {
    // An instance that fails the claim leaves here, before it adds channels or replaces the
    // current sound player.
    if (!ClaimInstance(this)) return;
    Engine::Current().scenes().DontDestroyOnLoad(gameObject());
    SoundPlayer::SetCurrent(this);
    for (int i = 0; i < noOfSources; ++i)
        ClipSource.emplace_back(&gameObject().AddComponent<AudioSource>());
    // Overwrites whatever these fields held before Awake.
    MusicVolume = 0.4f;
    SoundVolume = 1.0f;
    currentPitch = normalPitch;
}

void AudioManager::OnDestroy() {
    if (ReleaseInstance(this)) SoundPlayer::SetCurrent(nullptr);
}

AudioSource* AudioManager::Channel(int index) const {
    // Out-of-range channels are a caller's mistake; ignoring them keeps a sound from crashing the
    // game.
    if (index < 0 || index >= static_cast<int>(ClipSource.size())) return nullptr;
    return ClipSource[static_cast<size_t>(index)].get();
}

void AudioManager::PlayAudioClip(int index, const std::string& clipName) {
    const Sounds* row = nullptr;
    // Names are searched in table order, so the first of two equal names wins.
    for (const Sounds& s : sounds) {
        if (s.name == clipName) {
            row = &s;
            break;
        }
    }
    // An unknown name leaves the channel as it was, still playing its earlier sound.
    if (!row) return;
    AudioSource* source = Channel(index);
    if (!source) return;
    source->clip = row->clip;
    // With SoundVolume 0.5 and a row volume of 0.8 the source plays at 0.4.
    source->volume = SoundVolume * row->volume;
    source->pitch = row->pitch;
    source->loop = row->loop;
    source->playOnAwake = row->playOnAwake;
    source->Play();
}

void AudioManager::StopAudioClip(int index) {
    if (AudioSource* source = Channel(index)) source->Stop();
}

void AudioManager::SetMusicVolume(float volume) {
    MusicVolume = volume;
    if (MusicSource) MusicSource->volume = volume;
}

void AudioManager::SetMusic(int index, float fadeDuration) {
    if (index < 0 || index >= static_cast<int>(MusicClips.size())) return;
    // Once a fade has ever run, every later one starts from the set music volume.
    if (musicFadeSequence) {
        // A fade stopped halfway leaves the source partly faded. Without restoring the volume, a
        // fade cut at 0.1 would hand 0.1 to the next one as its full level.
        StopCoroutine(musicFadeSequence);
        if (MusicSource) MusicSource->volume = MusicVolume;
    }
    musicFadeSequence =
        StartCoroutine(FadeToNewTrack(MusicClips[static_cast<size_t>(index)], fadeDuration));
}

// Each half takes fadeDuration, so the whole change takes twice that. From volume 0.4 with a
// duration of 2, it is at 0.2 after one second, silent at two when the clip is swapped, and back
// at 0.4 after four. A duration of 0 skips both loops, and with them the division, and swaps at
// once.
Routine AudioManager::FadeToNewTrack(AudioClipPtr newClip, float fadeDuration) {
    if (!MusicSource) co_return;
    Ref<AudioSource> source = MusicSource;
    const float start = source->volume;
    float t = 0.0f;
    while (t < fadeDuration) {
        source->volume = start * (1.0f - t / fadeDuration);
        co_await NextFrame();
        // The source may be destroyed during the wait, so it is tested again after each frame.
        if (!source) co_return;
        t += Time::deltaTime();
    }
    source->volume = 0.0f;
    source->Stop();
    source->clip = std::move(newClip);
    source->Play();
    t = 0.0f;
    while (t < fadeDuration) {
        source->volume = start * t / fadeDuration;
        co_await NextFrame();
        if (!source) co_return;
        t += Time::deltaTime();
    }
    source->volume = start;
}

void AudioManager::SetMusicPitch(float targetPitch, float duration) {
    if (pitchLerpSequence) StopCoroutine(pitchLerpSequence);
    pitchLerpSequence = StartCoroutine(LerpMusicPitch(targetPitch, duration));
}

Routine AudioManager::LerpMusicPitch(float targetPitch, float duration) {
    if (!MusicSource) co_return;
    Ref<AudioSource> source = MusicSource;
    const float start = source->pitch;
    float t = 0.0f;
    while (t < duration) {
        source->pitch = start + (targetPitch - start) * Mathf::Clamp01(t / duration);
        co_await NextFrame();
        if (!source) co_return;
        t += Time::unscaledDeltaTime();
    }
    // The loop ends at or past the duration without writing the last value, so this lands exactly
    // on the target; a duration of 0 jumps straight here.
    source->pitch = targetPitch;
}

void AudioManager::SetTempo_Normal(bool reset, float duration) {
    if (reset) currentPitch = normalPitch;
    SetMusicPitch(currentPitch, duration);
}

void AudioManager::SetTempo_SlowMo(float duration) {
    SetMusicPitch(lowestPitch, duration);
}

void AudioManager::SetHighestTempo(float duration) {
    // Storing the highest pitch also makes SetIncrementalTemp return early until SetTempo_Normal
    // is called with reset.
    currentPitch = highestPitch;
    PlayAudioClip(SoundChannel::Shield, "Shield");
    SetMusicPitch(highestPitch, duration);
}

void AudioManager::SetIncrementalTemp(float pitch, float duration) {
    if (currentPitch == highestPitch) return;
    // With the default pitches, progress 0.5 gives 1.0 + 0.5 * 0.2 = 1.1.
    const float target = normalPitch + Mathf::Clamp01(pitch) * (highestPitch - normalPitch);
    currentPitch = target;
    SetMusicPitch(target, duration);
}

}  // namespace kolvant
