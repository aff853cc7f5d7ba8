/*
 * Chooses an audio back end for an engine and drives it at the end of each frame. Sources holding
 * a voice sit in voiced_, each knowing its own index there, so EndFrame can push their settings
 * without searching the scene. EndFrame then follows the application's focus and moves the back
 * end's clock on, in that order.
 */
#include "engine/audio/audio_system.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/openal_backend.h"
#include "engine/core/application.h"
#include "engine/core/log.h"

namespace kolvant {

AudioSystem& AudioSystem::Install(Engine& engine, AudioBackendKind kind,
                                  const std::string& device) {
    // A second call keeps the first system and ignores its own kind and device.
    if (AudioSystem* existing = engine.GetSystem<AudioSystem>()) return *existing;
    std::unique_ptr<AudioBackend> backend;
    switch (kind) {
        case AudioBackendKind::OpenAL:
            backend = OpenALBackend::OpenDevice(device);
            break;
        case AudioBackendKind::Loopback:
            backend = LoopbackAudioBackend::Open();
            break;
        case AudioBackendKind::Null:
            return engine.AddSystem<AudioSystem>(engine, std::make_unique<NullAudioBackend>(),
                                                 true);
        case AudioBackendKind::Silent:
            return engine.AddSystem<AudioSystem>(engine, std::make_unique<NullAudioBackend>(false),
                                                 true);
    }
    // Null and Silent have returned by now, so only a failed OpenAL or Loopback open gets here.
    if (!backend) {
        Log::Warning("No audio device could be opened: the game runs without sound");
        return engine.AddSystem<AudioSystem>(engine, std::make_unique<NullAudioBackend>(false),
                                             true);
    }
    return engine.AddSystem<AudioSystem>(engine, std::move(backend), false);
}

AudioSystem* AudioSystem::Find() {
    return Engine::Exists() ? Engine::Current().GetSystem<AudioSystem>() : nullptr;
}

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend, bool silent)
    : engine_(engine), backend_(std::move(backend)), silent_(silent) {}

AudioSystem::~AudioSystem() {
    // Scenes go before systems, so this only matters for a system removed early.
    for (AudioSource* s : voiced_) {
        // A source that outlives the system must not keep a pointer to it or a voice id of its
        // back end.
        s->system_ = nullptr;
        s->voice_ = 0;
    }
}

NullAudioBackend* AudioSystem::nullBackend() {
    // The kind check is what makes the downcast valid.
    return backend_->kind() == AudioBackendKind::Null
               ? static_cast<NullAudioBackend*>(backend_.get())
               : nullptr;
}

LoopbackAudioBackend* AudioSystem::loopback() {
    return backend_->kind() == AudioBackendKind::Loopback
               ? static_cast<LoopbackAudioBackend*>(backend_.get())
               : nullptr;
}

void AudioSystem::EndFrame() {
    // Settings changed during the frame reach the voices before the frame's sound is mixed.
    for (AudioSource* s : voiced_) s->PushParams();
    // No sound while the player is away (another window, minimised); back as it was on return.
    if (const bool away = !Application::isFocused(); away != muted_) {
        // Remembering the last state means the back end is told only when focus changes.
        muted_ = away;
        backend_->SetMasterMute(away);
    }
    // Unscaled time, because the back end counts real seconds.
    backend_->Advance(engine_.clock().unscaledDeltaTime);
}

void AudioSystem::Register(AudioSource& source) {
    source.slot_ = voiced_.size();
    voiced_.push_back(&source);
}

// Removes in constant time by moving the last source into the gap: taking A out of [A, B, C] gives
// [C, B], with C's slot_ now 0. The check ignores a source that is not in the list, whose slot_
// may point at another one. Order in voiced_ is therefore not kept.
void AudioSystem::Unregister(AudioSource& source) {
    size_t slot = source.slot_;
    if (slot >= voiced_.size() || voiced_[slot] != &source) return;
    voiced_[slot] = voiced_.back();
    voiced_[slot]->slot_ = slot;
    voiced_.pop_back();
}

}  // namespace kolvant
