/*
 * Simulates voices without producing sound: each voice is a small state machine with a clip,
 * settings and a position in seconds. Calls change that state at once and, when recording is on,
 * append a snapshot of it to a bounded log. Advance alone moves positions and ends clips, so time
 * stands still unless it is called. Unknown voice ids are ignored, and queries on them read as
 * stopped at 0.
 */
#include "engine/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace kolvant {

// Ids count up from 1 and are not reused, which leaves 0 free to mean no voice, as AudioSource's
// initial voice_ does.
AudioBackend::VoiceId NullAudioBackend::CreateVoice(const VoiceOwner& owner) {
    VoiceId id = nextId_++;
    voices_[id].owner = owner;
    return id;
}

void NullAudioBackend::DestroyVoice(VoiceId voice) {
    voices_.erase(voice);
}

// Restarts from 0 even if the voice was playing or paused. The state is set before Record, so the
// logged call carries the new clip and settings.
void NullAudioBackend::Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !clip) return;
    Voice& v = it->second;
    v.clip = clip;
    v.params = params;
    v.position = 0;
    v.state = VoiceState::Playing;
    Record(AudioCall::Kind::Play, v);
}

// Logged even when the voice was stopped already, unlike Pause and UnPause, which log only a real
// change of state.
void NullAudioBackend::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.state = VoiceState::Stopped;
    it->second.position = 0;
    Record(AudioCall::Kind::Stop, it->second);
}

// The position is left alone, so UnPause carries on from it.
void NullAudioBackend::Pause(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.state != VoiceState::Playing) return;
    it->second.state = VoiceState::Paused;
    Record(AudioCall::Kind::Pause, it->second);
}

void NullAudioBackend::UnPause(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.state != VoiceState::Paused) return;
    it->second.state = VoiceState::Playing;
    Record(AudioCall::Kind::UnPause, it->second);
}

// AudioSystem pushes settings every frame; dropping equal ones keeps the log to real changes.
void NullAudioBackend::SetParams(VoiceId voice, const VoiceParams& params) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.params == params) return;
    it->second.params = params;
    Record(AudioCall::Kind::Change, it->second);
}

VoiceState NullAudioBackend::State(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? VoiceState::Stopped : it->second.state;
}

float NullAudioBackend::Time(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : static_cast<float>(it->second.position);
}

// Clamped to the clip, so a seek past the end lands on its length, and the next Advance of a
// playing voice ends or wraps it.
void NullAudioBackend::SetTime(VoiceId voice, float seconds) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.clip) return;
    it->second.position = std::clamp(static_cast<double>(seconds), 0.0,
                                     static_cast<double>(it->second.clip->length()));
}

void NullAudioBackend::Advance(float realSeconds) {
    for (auto& [id, v] : voices_) {
        if (v.state != VoiceState::Playing || !v.clip) continue;
        double length = v.clip->length();
        // At pitch 2, half a real second moves 1 s into the clip. A negative pitch counts as 0 and
        // holds the position.
        v.position += realSeconds * std::max(0.0f, v.params.pitch);
        if (v.position < length) continue;
        if (v.params.loop && length > 0) {
            // Keeps the overshoot so loops do not drift: a 2 s clip reaching 2.2 s goes on from
            // 0.2 s. A clip of length 0 takes the other branch, as fmod by 0 gives no number.
            v.position = std::fmod(v.position, length);
        } else {
            // A finished clip stops on its own, as a device's would; that is no call.
            v.state = VoiceState::Stopped;
            v.position = 0;
        }
    }
}

std::vector<AudioCall> NullAudioBackend::Plays(const std::string& clip) const {
    std::vector<AudioCall> out;
    for (const AudioCall& c : calls_)
        if (c.kind == AudioCall::Kind::Play && (clip.empty() || c.clip == clip)) out.push_back(c);
    return out;
}

std::vector<AudioCall> NullAudioBackend::CallsOf(AudioCall::Kind kind, int64_t sourceId) const {
    std::vector<AudioCall> out;
    for (const AudioCall& c : calls_)
        if (c.kind == kind && (sourceId == 0 || c.sourceId == sourceId)) out.push_back(c);
    return out;
}

// Muted voices count too, since muting does not change the state.
int NullAudioBackend::PlayingCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const auto& p) {
        return p.second.state == VoiceState::Playing;
    }));
}

// At kMaxCalls the oldest entry goes first, so the log's size stays bounded. Clip and object names
// are copied, so an entry outlives its voice.
void NullAudioBackend::Record(AudioCall::Kind kind, const Voice& voice) {
    if (!record_) return;
    if (calls_.size() >= kMaxCalls) calls_.pop_front();
    AudioCall call{kind,
                   voice.clip ? voice.clip->name() : std::string(),
                   voice.params.volume,
                   voice.params.pitch,
                   voice.params.loop,
                   voice.params.mute,
                   voice.owner.sourceId,
                   voice.owner.objectName,
                   Engine::Exists() ? Engine::Current().clock().frameCount : 0};
    calls_.push_back(std::move(call));
}

}  // namespace kolvant
