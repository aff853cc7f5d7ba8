// What a run's record that came from outside (a board, an upload) may hold before it is played:
// the same bounds for the game that watches it and the server that replays it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "run/run_record.h"

namespace kolvant {

/// Bytes as the game keeps its own records, and frames (about five hours at 100 frames a
/// second), since a frame costs memory however few bytes it took.
constexpr size_t kMaxOutsideRecordBytes = 8u << 20;
constexpr uint64_t kMaxOutsideRecordFrames = 2'000'000;

/// False when the record holds a value no player's run can have (clock values, deltas, events
/// or tuning out of range) that could stall or break the simulation.
bool RecordIsPlayable(const RunRecord& record);

}  // namespace kolvant
