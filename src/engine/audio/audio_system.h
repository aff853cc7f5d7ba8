// AudioSystem: owns the audio back end of an engine and keeps playing sources in step with their
// settings once per frame. The app installs it once; sources find it through the engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"

namespace kolvant {

class AudioSource;
class NullAudioBackend;
class LoopbackAudioBackend;

class AudioSystem final : public EngineSystem {
public:
    // Hands what the frame played to the device once the frame is over.
    static constexpr SystemOrder kOrder{FramePhase::EndFrame, 0};
    /// Adds the system to `engine` (or returns the one already there). When the chosen device
    /// cannot be opened the game goes on silent, and says so once in the log. `device` names an
    /// output device; empty is the system's default.
    static AudioSystem& Install(Engine& engine, AudioBackendKind kind = AudioBackendKind::OpenAL,
                                const std::string& device = {});
    /// The current engine's system, or null when none was installed (sources are then silent).
    static AudioSystem* Find();

    AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend, bool silent);
    ~AudioSystem() override;

    AudioBackend& backend() { return *backend_; }
    /// The null back end when installed as Null or Silent (or without a device), else null.
    NullAudioBackend* nullBackend();
    /// The in-memory device when installed as Loopback, else null.
    LoopbackAudioBackend* loopback();
    /// True when no sound reaches a device (a missing device, or the Null back end).
    bool silent() const { return silent_; }

    void EndFrame() override;

private:
    friend class AudioSource;
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    bool silent_;
    bool muted_ = false;                // the player is away
    std::vector<AudioSource*> voiced_;  // sources holding a voice
};

}  // namespace kolvant
