/*
 * Drives the end-of-run panel with chosen scores and modes and checks its text, sounds, fireworks,
 * music and the screen calls it makes. The record comes from the screens object, so tests set it
 * there before reporting a result. Opening is checked through the rows and recorded plays, closing
 * through the exact list of calls, which fixes their order too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/text.h"
#include "feedback/end_panel.h"
#include "feedback/fireworks.h"
#include "pause_fixture.h"
#include "run/gameplay.h"

namespace kolvant {
namespace {

class EndPanelTest : public testing::PausePanelTest {
protected:
    void SetUp() override {
        PausePanelTest::SetUp();
        Engine::BuildScope scope;
        // The camera may be absent, in which case the fireworks are built without a parent.
        fireworks = &BuildFireworks(area.camera ? &area.camera->transform() : nullptr);
        panels.end->fireworks = fireworks;
    }
    EndPanel& end() { return *panels.end; }
    bool FireworksPlaying() const {
        // One emitting system is enough for a yes, and empty references are skipped.
        for (const Ref<ParticleSystem>& ps : fireworks->fireworksPS)
            if (ps && ps->isEmitting()) return true;
        return false;
    }
    std::string Row(const Ref<Stats>& row) const {
        return row->caption->text + " " + row->value->text;
    }

    Fireworks* fireworks = nullptr;
};

TEST_F(EndPanelTest, ABestOrATiePlaysHighScoreWithFireworksAfterAShortDelay) {
    ASSERT_GE(fireworks->fireworksPS.size(), 2u);
    struct Case {
        int score, best;
        const char* sound;
        bool fireworks;
    };
    const Case cases[] = {
        {12, 30, "EndPanel", false},
        {30, 30, "HighScore", true},
        {0, 0, "HighScore", true},  // a first run on a fresh record
        {45, 30, "HighScore", true},
    };
    for (const Case& c : cases) {
        // Fireworks and recorded plays from the previous case would otherwise count towards this
        // one.
        for (const Ref<ParticleSystem>& ps : fireworks->fireworksPS) ps->Stop(true);
        audio->ClearCalls();
        screens->bestScore = c.best;
        end().OnEndGameResult(c.score, GameMode::Normal, 3);
        EXPECT_EQ(audio->CountPlays(c.sound), 1u) << c.score << "/" << c.best;
        // The total must also be one, so the ordinary sound and the high score sound never play
        // together.
        EXPECT_EQ(audio->Plays().size(), 1u);
        ASSERT_TRUE(manager->ClipSource[7] && manager->ClipSource[7]->clip);
        EXPECT_EQ(manager->ClipSource[7]->clip->name(), c.sound);
        Frames(25);
        EXPECT_FALSE(FireworksPlaying()) << "before 0.3 s";
        Frames(10);
        EXPECT_EQ(FireworksPlaying(), c.fireworks) << c.score << "/" << c.best;
    }
}

TEST_F(EndPanelTest, TheRowsShowThisRunTheModesBestAndThisRunsBestMultiplier) {
    screens->bestScore = 120;
    screens->bestMultiplier = 40;
    end().OnEndGameResult(57, GameMode::Color, 7);
    EXPECT_TRUE(end().endPanel->activeSelf());
    EXPECT_EQ(end().GameModeType->text, "COLOR MODE");
    EXPECT_EQ(Row(end().CurrentScore), "Current Score 57");
    EXPECT_EQ(Row(end().BestScore), "Best Score 120");
    // The streak row takes the 7 passed in for this run and not the stored best of 40, unlike the
    // score row above it.
    EXPECT_EQ(Row(end().BestStreak), "Best Streak 7");
    end().OnEndGameResult(5, GameMode::Normal, 2);
    EXPECT_EQ(end().GameModeType->text, "NORMAL MODE");
}

TEST_F(EndPanelTest, MenuResetsTheLavaShowsTheLogoAndFadesToTheMenuTrack) {
    Started();
    // Another track is put on first, so finding "Menu" at the end proves that closing the panel
    // changed the music.
    manager->SetMusic(1, 0);
    Frames(2);
    end().OnEndGameResult(10, GameMode::Color, 2);
    end().AnimateClosePanel(false);
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"lava reset", "logo shown", "state Menu"}));
    EXPECT_FALSE(end().endPanel->activeSelf());
    // The track changes through a fade, so the clip is read only after enough frames for it to
    // finish.
    Frames(160);
    ASSERT_TRUE(music->clip);
    EXPECT_EQ(music->clip->name(), "Menu");
}

TEST_F(EndPanelTest, PlayAgainKeepsTheMode) {
    Started();
    area.gameplay->gameMode = GameMode::Color;
    end().OnEndGameResult(10, GameMode::Color, 2);
    end().AnimateClosePanel(true);
    EXPECT_FALSE(end().endPanel->activeSelf());
    EXPECT_EQ(area.gameplay->gameMode, GameMode::Color);
    // The list holds the state change alone: playing again neither resets the lava nor shows the
    // logo.
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"state Game"}));
    EXPECT_EQ(area.brick->_gameState, GameState::Idle);
}

}  // namespace
}  // namespace kolvant
