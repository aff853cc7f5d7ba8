/*
 * Builds the one object that carries the game's sound: a looping music source, the audio manager
 * with a row for each effect name, and the link the run uses to change tracks. Registration of the
 * clips comes first, then the lookups that fill the manager.
 */
#include "scenes/audio_scene.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip_library.h"
#include "engine/core/game_object.h"
#include "feedback/audio_manager.h"
#include "feedback/game_clips.h"
#include "run/sound_channels.h"

namespace kolvant {

namespace {

constexpr float kMusicVolume = 0.4f;

// Softer rows for the sounds that repeat quickly during a run.
float RowVolume(const std::string& name) {
    // Names must match exactly; one not listed here plays at full volume.
    if (name == "Jump" || name == "Wall") return 0.6f;
    if (name == "Click") return 0.7f;
    return 1.0f;
}

}  // namespace

void MusicLink::SetMusic(int index, float fadeDuration) {
    if (AudioManager* audio = AudioManager::Instance()) audio->SetMusic(index, fadeDuration);
}

void MusicLink::OnEnable() {
    MusicPlayer::SetCurrent(this);
}

void MusicLink::OnDisable() {
    // Clears the slot only if this link still holds it, so a link enabled later is not unhooked by
    // an older one going away.
    if (MusicPlayer::Current() == this) MusicPlayer::SetCurrent(nullptr);
}

AudioManager& BuildAudioManager() {
    // A live manager is returned untouched, so building again does not add a second music source
    // or duplicate rows.
    if (AudioManager* live = AudioManager::Instance()) return *live;
    GameClips::Register();
    GameObject& object = GameObject::Create("AudioManager");
    auto& music = object.AddComponent<AudioSource>();
    music.clip = ClipLibrary::Get(GameClips::kMenuMusic);
    music.loop = true;
    music.volume = kMusicVolume;
    music.playOnAwake = true;

    auto& audio = object.AddComponent<AudioManager>();
    audio.MusicSource = &music;
    // Order matters: the menu track is entry 0 and the run track entry 1.
    audio.MusicClips = {ClipLibrary::Get(GameClips::kMenuMusic),
                        ClipLibrary::Get(GameClips::kRunMusic)};
    audio.noOfSources = SoundChannel::Count;
    for (const std::string& name : ClipLibrary::EffectNames()) {
        Sounds row;
        row.name = name;
        row.clip = ClipLibrary::Get(name);
        row.volume = RowVolume(name);
        audio.sounds.push_back(std::move(row));
    }
    object.AddComponent<MusicLink>();
    return audio;
}

}  // namespace kolvant
