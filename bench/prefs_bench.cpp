// Preferences on the SQLite store: the cost of one committed Set and of the player record's
// seven keys committed as one batch. Run with --benchmark_filter=Prefs; read the medians.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"

namespace {

using namespace kolvant;

// An engine whose store is a fresh file in a private temporary folder.
class PrefsBenchEngine {
public:
    PrefsBenchEngine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kolvant-prefs-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        EngineOptions options;
        options.seeded = true;
        options.dataDir = dir_.string();
        engine_.emplace(options);
        PrefsStore::Of(*engine_);
    }
    ~PrefsBenchEngine() {
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
    std::optional<Engine> engine_;
};

void BM_PrefsSetCommitted(benchmark::State& state) {
    PrefsBenchEngine engine;
    int32_t n = 0;
    for (auto _ : state) PlayerPrefs::SetInt("NormalScore", ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetCommitted)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_PrefsBatch7(benchmark::State& state) {
    PrefsBenchEngine engine;
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        PlayerPrefs::Batch batch;
        PlayerPrefs::SetString("UserId", "Id_48213");
        PlayerPrefs::SetString("UserName", "Player_48213");
        PlayerPrefs::SetInt("ProfilePic", n % 14);
        PlayerPrefs::SetInt("Money", 500);
        PlayerPrefs::SetInt("NormalScore", n);
        PlayerPrefs::SetInt("ColorScore", n / 2);
        PlayerPrefs::SetInt("Multiplier", n % 50 + 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsBatch7)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
