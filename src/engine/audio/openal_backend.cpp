/*
 * Plays voices through OpenAL, one source per voice, with clip samples uploaded once into buffers
 * shared between voices. Play either starts a clip at once or, while its samples are still being
 * made, marks the voice as waiting; StartWaiting later starts those whose clip has become ready.
 * waitingCount_ must match the number of waiting voices, so each place that sets or clears the
 * flag adjusts it. BufferFor, Start and ApplyParams expect their caller to have made the context
 * current. The loopback variant renders the same mix into memory instead of to a device.
 */
#include "engine/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)  // the browser's OpenAL has no extensions
#include <AL/alext.h>
#endif

#include <algorithm>

namespace kolvant {

namespace {

// Device and context are passed around as untyped pointers; these two helpers give them their
// OpenAL types back.
ALCdevice* Dev(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* Ctx(void* p) {
    return static_cast<ALCcontext*>(p);
}

// Game pitches stay far inside this; the floor keeps OpenAL from rejecting zero or negatives.
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 10.0f;

}  // namespace

// An empty name becomes a null pointer, which asks OpenAL for its default device. Null is returned
// on failure, with the device closed again if only the context failed.
std::unique_ptr<OpenALBackend> OpenALBackend::OpenDevice(const std::string& name) {
    ALCdevice* device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(device, context));
}

OpenALBackend::OpenALBackend(void* device, void* context) : device_(device), context_(context) {
    // The distance model belongs to the current context, so this has to come first.
    MakeCurrent();
    // Every sound of the game is 2D: no distance attenuation, no panning by position.
    alDistanceModel(AL_NONE);
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, so sources go
// first, then buffers. The context is released before it is destroyed, and the device closes last
// because the context lives on it.
OpenALBackend::~OpenALBackend() {
    MakeCurrent();
    for (auto& [id, v] : voices_) {
        if (v.source == 0) continue;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    voices_.clear();
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
}

// Uses the listener's gain, so each voice keeps its own volume and mute and sounds as before once
// this is lifted.
void OpenALBackend::SetMasterMute(bool muted) {
    MakeCurrent();
    alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

// OpenAL calls act on the process's current context, which another back end may have changed. The
// comparison spares a switch when it is already ours.
void OpenALBackend::MakeCurrent() const {
    if (alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

// Null both for an unknown id and for a voice that got no source, so callers treat the two alike.
const OpenALBackend::Voice* OpenALBackend::Find(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() || it->second.source == 0 ? nullptr : &it->second;
}

AudioBackend::VoiceId OpenALBackend::CreateVoice(const VoiceOwner& /*owner*/) {
    MakeCurrent();
    Voice v;
    // Clears any earlier error, so the check below speaks only of alGenSources.
    alGetError();
    alGenSources(1, &v.source);
    if (alGetError() != AL_NO_ERROR) {
        // Out of sources: this voice stays silent rather than failing the game.
        v.source = 0;
    } else {
        // Position 0 relative to the listener keeps the source exactly at the listener.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v.source, AL_POSITION, 0, 0, 0);
    }
    // An id is handed out even without a source; later calls on it find source 0 and do nothing.
    VoiceId id = nextId_++;
    voices_.emplace(id, std::move(v));
    return id;
}

void OpenALBackend::DestroyVoice(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    // A voice destroyed while waiting must leave the count, or StartWaiting would go on scanning
    // for it.
    if (it->second.waiting) --waitingCount_;
    if (it->second.source != 0) {
        MakeCurrent();
        alSourceStop(it->second.source);
        alSourcei(it->second.source, AL_BUFFER, 0);
        alDeleteSources(1, &it->second.source);
    }
    voices_.erase(it);
}

// Returns the clip's buffer, uploading the samples on first use, or 0 when OpenAL fails. Lookup is
// by clip id, so voices playing the same clip share one buffer. Expired entries are swept only
// when a new buffer is needed.
unsigned OpenALBackend::BufferFor(const AudioClipPtr& clip) {
    if (auto it = buffers_.find(clip->id()); it != buffers_.end()) return it->second.buffer;
    // Clips nobody holds any more cannot be attached to a source, so their buffers can go.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    const auto& pcm = clip->pcm();
    alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->frequency());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    // The entry only observes the clip and does not keep it alive, which is what lets the sweep
    // above find it expired.
    buffers_[clip->id()] = Buffer{clip, buffer};
    return buffer;
}

// Mute is a gain of 0, so a muted voice still moves through its clip. Volume 1.5 is played as 1,
// and pitch 0 as 0.01.
void OpenALBackend::ApplyParams(unsigned source, const VoiceParams& params) {
    alSourcef(source, AL_GAIN, params.mute ? 0.0f : std::clamp(params.volume, 0.0f, 1.0f));
    alSourcef(source, AL_PITCH, std::clamp(params.pitch, kMinPitch, kMaxPitch));
    alSourcei(source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
}

void OpenALBackend::Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.source == 0 || !clip || clip->samples() == 0) return;
    MakeCurrent();
    Voice& v = it->second;
    alSourceStop(v.source);
    // Replaying a voice that already waits must not count it twice.
    if (v.waiting) --waitingCount_;
    v.waiting = false;
    // A clip of known length still being made (music at start-up) starts once it is there,
    // rather than the frame waiting for it.
    if (clip->lengthKnown() && !clip->ready()) {
        // The old buffer is detached before v.clip lets go of the old clip, whose buffer may then
        // be swept.
        alSourcei(v.source, AL_BUFFER, 0);
        v.clip = clip;
        v.waiting = true;
        v.waitingPaused = false;
        v.waitingParams = params;
        ++waitingCount_;
        return;
    }
    Start(v, clip, params);
}

// Attaches the buffer, applies the settings and plays, in that order, so the first samples already
// have the right volume and pitch. If no buffer can be had, nothing is started.
void OpenALBackend::Start(Voice& v, const AudioClipPtr& clip, const VoiceParams& params) {
    ALuint buffer = BufferFor(clip);
    if (buffer == 0) return;
    // Stopping first rewinds, and a buffer can only be attached to a stopped source.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    // Holding the clip keeps its buffer from being swept by BufferFor while it is attached.
    v.clip = clip;
    ApplyParams(v.source, params);
    alSourcePlay(v.source);
}

// Costs nothing when no voice waits. The clip starts with the latest settings, since SetParams
// updates waitingParams in the meantime.
void OpenALBackend::StartWaiting() {
    if (waitingCount_ == 0) return;
    MakeCurrent();
    for (auto& [id, v] : voices_) {
        if (!v.waiting || !v.clip->ready()) continue;
        v.waiting = false;
        --waitingCount_;
        Start(v, v.clip, v.waitingParams);
        // A voice paused while waiting is started and paused at once, so the source itself is in
        // the paused state and UnPause can resume it.
        if (v.waitingPaused) alSourcePause(v.source);
    }
}

void OpenALBackend::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.source == 0) return;
    MakeCurrent();
    // Clearing the flag also cancels the pending start; otherwise the clip would begin after Stop.
    if (it->second.waiting) --waitingCount_;
    it->second.waiting = false;
    alSourceStop(it->second.source);
}

void OpenALBackend::Pause(VoiceId voice) {
    // Playing proves that the voice exists and has a source, so the lookup below cannot miss.
    // State has also made the context current for a voice that is not waiting.
    if (State(voice) != VoiceState::Playing) return;
    auto& v = voices_.find(voice)->second;
    if (v.waiting)
        v.waitingPaused = true;
    else
        alSourcePause(v.source);
}

void OpenALBackend::UnPause(VoiceId voice) {
    // The check matters: alSourcePlay resumes a paused source but would restart a playing one from
    // the beginning.
    if (State(voice) != VoiceState::Paused) return;
    auto& v = voices_.find(voice)->second;
    if (v.waiting)
        v.waitingPaused = false;
    else
        alSourcePlay(v.source);
}

void OpenALBackend::SetParams(VoiceId voice, const VoiceParams& params) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.source == 0) return;
    // Start applies waitingParams again, so without this a change made while waiting would be
    // lost.
    if (it->second.waiting) it->second.waitingParams = params;
    MakeCurrent();
    ApplyParams(it->second.source, params);
}

VoiceState OpenALBackend::State(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return VoiceState::Stopped;
    // A waiting voice reports what the caller asked for, not the source's state, as its source has
    // no buffer yet.
    if (v->waiting) return v->waitingPaused ? VoiceState::Paused : VoiceState::Playing;
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Stopped;
}

float OpenALBackend::Time(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return 0;
    MakeCurrent();
    ALfloat seconds = 0;
    alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenALBackend::SetTime(VoiceId voice, float seconds) {
    const Voice* v = Find(voice);
    // A waiting voice has no buffer to seek in, so the request is dropped and the clip will start
    // from 0.
    if (!v || !v->clip || v->waiting) return;
    MakeCurrent();
    alSourcef(v->source, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, v->clip->length()));
}

// Returns null when the extension, one of its functions or the stereo float format is missing;
// AudioSystem::Install then goes on silent. The functions are looked up at run time because they
// belong to an extension.
std::unique_ptr<LoopbackAudioBackend> LoopbackAudioBackend::Open(int frequency) {
#ifndef ALC_SOFT_loopback
    // Without the extension there is nothing to render into memory with.
    (void)frequency;
    return nullptr;
#else
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supportedFn = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openFn || !supportedFn || !renderFn) return nullptr;

    ALCdevice* device = openFn(nullptr);
    if (!device) return nullptr;
    if (!supportedFn(device, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    // Pairs of attribute and value, ended by a single 0. The context must be created with the same
    // format that was just checked.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, frequency,
#ifdef ALC_HRTF_SOFT
        // Measurements need the plain mix, not a headphone rendering of it.
        ALC_HRTF_SOFT, ALC_FALSE,
#endif
        0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<LoopbackAudioBackend>(
        new LoopbackAudioBackend(device, context, frequency, reinterpret_cast<AnyFn>(renderFn)));
#endif
}

LoopbackAudioBackend::LoopbackAudioBackend(void* device, void* context, int frequency, AnyFn render)
    : OpenALBackend(device, context), frequency_(frequency), render_(render) {}

// Waiting voices start even when nothing is rendered. The fraction of a frame left over is carried
// on, so the capture keeps pace with real time: at 44100 Hz, steps of 0.0125 s owe 551.25 frames
// each, so about three steps render 551 and the fourth 552.
void LoopbackAudioBackend::Advance(float realSeconds) {
    StartWaiting();
    if (!renderOnAdvance || realSeconds <= 0) return;
    owedFrames_ += static_cast<double>(realSeconds) * frequency_;
    auto frames = static_cast<int>(owedFrames_);
    owedFrames_ -= frames;
    if (frames > 0) Mix(frames);
}

void LoopbackAudioBackend::Mix(int frames) {
    // Mixed straight onto the end of the capture, which keeps its capacity across clears.
    size_t at = captured_.size();
    // One frame is kChannels floats. The write pointer is taken after the resize, which may move
    // the storage.
    captured_.resize(at + static_cast<size_t>(frames) * kChannels);
#ifdef ALC_SOFT_loopback
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(Dev(device_), captured_.data() + at, frames);
#else
    (void)render_;
#endif
}

// Returns a copy of the frames just mixed, which also stay in the capture. It neither starts
// waiting voices nor touches owedFrames_; both are left to Advance.
std::vector<float> LoopbackAudioBackend::Render(int frames) {
    if (frames <= 0) return {};
    Mix(frames);
    return {captured_.end() - static_cast<std::ptrdiff_t>(frames) * kChannels, captured_.end()};
}

}  // namespace kolvant
