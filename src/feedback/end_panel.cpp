/*
 * Shows the results of a finished run and leads from there to a new run or back to the menu.
 * OnEndGameResult chooses the best score to compare with, and that comparison decides the sound
 * and the fireworks. The buttons go through AnimateClosePanel, which hands the popup a callback
 * that then restarts or leaves.
 */
#include "feedback/end_panel.h"

#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "feedback/audio_manager.h"
#include "feedback/fireworks.h"
#include "run/gameplay.h"
#include "run/sound_channels.h"

namespace kolvant {

namespace {
constexpr int kMenuTrack = 0;
constexpr float kMenuFade = 1.5f;
}  // namespace

void Stats::UpdateStatsData(const std::string& captionText, int statValue) {
    if (caption) caption->text = captionText;
    if (value) value->text = std::to_string(statValue);
}

void EndPanel::OnEndGameResult(int currentScore, GameMode mode, int streak) {
    if (endPanel) endPanel->SetActive(true);
    const bool color = mode == GameMode::Color;
    // The director has already stored this run's best, so the best includes it.
    PlayerRecords* records = PlayerRecords::Current();
    const Gameplay* director = gameplay ? gameplay.get() : Gameplay::Instance();
    const bool daily = director && director->dailyRun;
    // A daily run is measured against the director's daily best and other runs against the stored
    // record of their mode. With neither a daily run nor records the best is 0, so a score of 0
    // already counts as a best.
    const int best = daily     ? director->dailyBest
                     : records ? records->StoredBest(color ? UserStatsKey::ColorScore
                                                           : UserStatsKey::NormalScore)
                               : 0;
    if (GameModeType)
        GameModeType->text = daily ? "DAILY RUN" : color ? "COLOR MODE" : "NORMAL MODE";

    AudioManager* audio = AudioManager::Instance();
    // With a best of 500, a score of 499 gets the plain sound, while 500 gets the high-score sound
    // and fireworks.
    if (currentScore < best) {
        if (audio) audio->PlayAudioClip(SoundChannel::Result, "EndPanel");
    } else {
        if (audio) audio->PlayAudioClip(SoundChannel::Result, "HighScore");
        if (fireworks) fireworks->PlayFireworks(fireworksDelay);
    }

    if (CurrentScore) CurrentScore->UpdateStatsData("Current Score", currentScore);
    if (BestScore) BestScore->UpdateStatsData("Best Score", best);
    if (BestStreak) BestStreak->UpdateStatsData("Best Streak", streak);
}

void EndPanel::AnimateClosePanel(bool restart) {
    Ref<EndPanel> self(this);
    // The popup may call back later, so the panel is held by a Ref and tested before use.
    auto closed = [self, restart](bool value) {
        if (!self) return;
        if (restart)
            self->DisableEndPanel(value);
        else
            self->CloseEndPanel(value);
    };
    if (PopUpPanel* animator = popup.get())
        animator->Disable(closed);
    else
        closed(false);
}

void EndPanel::DisableEndPanel(bool /*value*/) {
    if (endPanel) endPanel->SetActive(false);
    Gameplay* director = gameplay ? gameplay.get() : Gameplay::Instance();
    if (director) director->StartGame();
}

void EndPanel::CloseEndPanel(bool /*value*/) {
    if (LavaControl* lava = lavaWall.get()) lava->ResetLava();
    if (TitleLogo* logo = gameName.get()) logo->SetLogoVisible(true);
    if (endPanel) endPanel->SetActive(false);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetMusic(kMenuTrack, kMenuFade);
    if (ScreenStates* screens = ScreenStates::Current()) screens->SetCanvasState("Menu");
}

}  // namespace kolvant
