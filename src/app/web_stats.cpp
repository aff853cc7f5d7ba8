// The session's run counters for the page's own scripts (its browser test reads them), in the
// shape of the --stats file, and the player's stored bests.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/game_object.h"
#include "run/run_links.h"
#include "scenes/run_recorder.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* kolvant_web_stats() {
    static std::string text;
    nlohmann::json j = {
        {"runs", 0}, {"scores", nlohmann::json::array()}, {"deaths", 0}, {"revivesOffered", 0}};
    if (const kolvant::RunRecorder* recorder =
            kolvant::GameObject::FindObjectOfType<kolvant::RunRecorder>(true)) {
        j["runs"] = recorder->runs;
        j["scores"] = recorder->scores;
        j["deaths"] = recorder->deaths;
        j["revivesOffered"] = recorder->revivesOffered;
    }
    if (const kolvant::PlayerRecords* records = kolvant::PlayerRecords::Current())
        j["best"] = {{"normal", records->StoredBest(kolvant::UserStatsKey::NormalScore)},
                     {"color", records->StoredBest(kolvant::UserStatsKey::ColorScore)}};
    text = j.dump();
    return text.c_str();
}
