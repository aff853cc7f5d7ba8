// Audio: the per-frame cost of the audio system with every channel of the game sounding (mixed
// by the in-memory device, settings changing each frame as during a music fade), and the
// one-time cost of synthesising every clip of the game.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "alloc_counter.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/openal_backend.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "feedback/game_clips.h"

namespace {

using namespace kolvant;

void BM_AudioFrameMixed(benchmark::State& state) {
    EngineOptions options;
    options.seeded = true;
    Engine engine(options);
    AudioSystem& audio = AudioSystem::Install(engine, AudioBackendKind::Loopback);
    LoopbackAudioBackend* device = audio.loopback();
    if (!device) {
        state.SkipWithError("no loopback device");
        return;
    }
    // Effects that loop stand in for a worst case: every channel busy at once.
    std::vector<AudioSource*> sources;
    GameClips::Register();
    const auto& names = ClipLibrary::EffectNames();
    for (size_t i = 0; i < names.size(); ++i) {
        auto& s = GameObject::Create("Channel").AddComponent<AudioSource>();
        s.clip = ClipLibrary::Get(names[i]);
        s.loop = true;
        s.Play();
        sources.push_back(&s);
    }
    auto& music = GameObject::Create("Music").AddComponent<AudioSource>();
    music.clip = ClipLibrary::Get(GameClips::kRunMusic);
    music.loop = true;
    music.Play();
    auto& lava = GameObject::Create("Lava").AddComponent<AudioSource>();
    lava.clip = ClipLibrary::Get(GameClips::kLava);
    lava.loop = true;
    lava.Play();

    int frame = 0;
    engine.Step(0.01f);
    device->ClearCaptured();
    uint64_t before = bench::allocations.load();
    for (auto _ : state) {
        ++frame;
        music.volume = 0.4f + 0.1f * static_cast<float>(frame % 10) / 10.0f;
        lava.pitch = 1.0f + 0.05f * static_cast<float>(frame % 10);
        engine.Step(0.01f);
        device->ClearCaptured();  // keeps its capacity: no allocation
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::allocations.load() - before) /
                           static_cast<double>(state.iterations()));
    state.counters["voices"] = static_cast<double>(sources.size() + 2);
}
BENCHMARK(BM_AudioFrameMixed)->Unit(benchmark::kMicrosecond);

// Synthesising the whole clip library, every clip made anew in each iteration (past the
// library's cache, so no repetition reads a clip an earlier one made).
void BM_ClipLibrarySynthesis(benchmark::State& state) {
    GameClips::Register();
    for (auto _ : state) {
        for (const auto& name : ClipLibrary::EffectNames())
            benchmark::DoNotOptimize(ClipLibrary::Synthesize(name));
        for (const auto& name : ClipLibrary::LoopNames())
            benchmark::DoNotOptimize(ClipLibrary::Synthesize(name));
    }
}
BENCHMARK(BM_ClipLibrarySynthesis)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
