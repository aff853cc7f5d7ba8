// The own-entry rank of the back end's boards, on a SQLite store in memory holding one board
// of N entries (scores spread over 0..9999, the player's own near the middle). Holds the
// rank query and the entry's read; leaves out HTTP and the file system.
#include <benchmark/benchmark.h>

#include <random>

#include "backend/boards.h"
#include "backend/schema.h"
#include "backend/sqlite_store.h"

namespace {

void BM_OwnEntryRank(benchmark::State& state) {
    using namespace kolvant::backend;
    SqliteStore store("");
    Migrate(store);
    const std::string board(64, 'a');
    const int64_t n = state.range(0);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> score(0, 9999);
    store.Begin();
    for (int64_t i = 0; i < n; ++i)
        store.Exec("INSERT INTO leaderboard_entries VALUES(?, ?, 'p', ?, '1', 0, ?)",
                   {board, "player" + std::to_string(i), i == n / 2 ? int64_t(5000) : score(random),
                    i + 1});
    store.Commit();
    Boards boards(store);
    const std::string me = "player" + std::to_string(n / 2);
    for (auto _ : state) {
        auto entry = boards.Personal(board, me);
        benchmark::DoNotOptimize(entry.value().rank);
    }
}
BENCHMARK(BM_OwnEntryRank)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
