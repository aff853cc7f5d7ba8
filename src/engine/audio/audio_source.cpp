/*
 * Plays a clip through a back-end voice that the first successful Play creates and later plays
 * reuse until ReleaseVoice. A voice_ of 0 means there is none; it is set and cleared together with
 * system_, so testing voice_ is enough before using system_. pushed_ holds the settings last sent
 * to the voice.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace kolvant {

AudioSource::~AudioSource() {
    ReleaseVoice();
}

bool AudioSource::EnsureVoice() {
    if (voice_ != 0) return true;
    system_ = AudioSystem::Find();
    // Without an audio system nothing is stored, so the next Play tries again.
    if (!system_) return false;
    voice_ = system_->backend().CreateVoice({GetInstanceID(), gameObject().name()});
    system_->Register(*this);
    return true;
}

void AudioSource::ReleaseVoice() {
    if (voice_ == 0 || !system_) return;
    // Both calls come before the fields are cleared, since they still need the voice and the
    // system.
    system_->backend().DestroyVoice(voice_);
    system_->Unregister(*this);
    voice_ = 0;
    system_ = nullptr;
}

// Needs an existing voice, as system_ is not tested here. Unchanged settings are not sent again.
void AudioSource::PushParams() {
    VoiceParams now = Params();
    if (now == pushed_) return;
    pushed_ = now;
    system_->backend().SetParams(voice_, now);
}

void AudioSource::Play() {
    if (!clip) return;
    if (!enabled() || !gameObject().activeInHierarchy()) {
        Log::Warning("Can not play a disabled audio source");
        return;
    }
    if (!EnsureVoice()) return;
    // Recorded here because Play sends the settings itself, so the next PushParams sends only a
    // change.
    pushed_ = Params();
    system_->backend().Play(voice_, clip, pushed_);
}

void AudioSource::Stop() {
    if (voice_ != 0) system_->backend().Stop(voice_);
}

void AudioSource::Pause() {
    if (voice_ != 0) system_->backend().Pause(voice_);
}

void AudioSource::UnPause() {
    if (voice_ == 0) return;
    // Settings changed while paused apply from the first resumed sample.
    PushParams();
    system_->backend().UnPause(voice_);
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && system_->backend().State(voice_) == VoiceState::Playing;
}

float AudioSource::time() const {
    return voice_ != 0 ? system_->backend().Time(voice_) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    if (voice_ != 0) system_->backend().SetTime(voice_, seconds);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // Stops the sound but keeps the voice for the next Play.
    Stop();
}

}  // namespace kolvant
