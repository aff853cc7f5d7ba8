/*
 * Drives the confirmation dialog, the notice box, the bubble popups and the nudging next button
 * through simulated frames, and checks what they show, play and call. The fixtures build small
 * object trees by hand and fill in the links a scene would supply; the tests then act through
 * public calls, button presses or activation and step frames to let animations run. The frame
 * counts matter: 31 frames outlast one opening or closing, while 10 or 15 stop partway. Outcomes
 * are read from recorders: the played sounds, the service hub's history, and counters or lists
 * filled by callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "run/static_strings.h"
#include "services/services.h"
#include "support/screen_hooks.h"
#include "ui/bubble_popup.h"
#include "ui/next_button_tween.h"
#include "ui/notice_panel.h"
#include "ui/panel_pop_up.h"
#include "ui/warning.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

// Holds a dialog whose Yes button already carries a listener of its own, so the tests can tell the
// dialog's wiring from the scene's.
class WarningTest : public testing::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        hub = &ServiceHub::Install(*engine);
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Warning");
        // Starts closed; UpdatePrompt is what activates it in the tests.
        o.SetActive(false);
        GameObject& yes = GameObject::Create("Yes", &o.transform());
        yesButton = &yes.AddComponent<Button>();
        yesButton->onClick.Add([this] { ++sceneClicks; });  // wired by the scene
        auto& pop = o.AddComponent<PanelPopUp>();
        pop.avoidAspectScaling = true;
        dialog = &o.AddComponent<Warning>();
        dialog->Prompt = &o.AddComponent<Text>();
        dialog->Yes = yesButton;
        dialog->warningPanel = &pop;
        auto& hooks = GameObject::Create("Game").AddComponent<ScreenHooks>();
        // Keeps the flag of every call, so both the number of calls and their argument can be
        // compared: {false} is one sign-out that keeps the account, {true} one that deletes it.
        hooks.logOutUser = [this](bool d) { logOuts.push_back(d); };
        dialog->gameManager = &hooks;
    }

    ServiceHub* hub = nullptr;
    Warning* dialog = nullptr;
    Button* yesButton = nullptr;
    std::vector<bool> logOuts;
    int sceneClicks = 0;
};

TEST_F(WarningTest, ConfirmDoesWhatTheKindAsks) {
    struct Case {
        WarningType type;
        std::string text;
        std::vector<bool> logOuts;
        bool staysOpen;
        bool quits;
    };
    // Quit has to stay last: the rows before it expect that no quit has been requested yet.
    const Case cases[] = {
        {WarningType::SignOut, StaticStrings::SignOut, {false}, true, false},
        {WarningType::Delete, StaticStrings::ResetData, {true}, false, false},
        {WarningType::Quit, StaticStrings::QuitGame, {}, true, true},
    };
    for (const Case& c : cases) {
        // Both recorders outlive a row, so they are emptied here; otherwise the second row would
        // see {false, true} instead of {true}.
        logOuts.clear();
        sound->played.clear();
        dialog->UpdatePrompt(c.text, c.type);
        EXPECT_TRUE(dialog->gameObject().activeSelf());
        EXPECT_EQ(dialog->Prompt->text, c.text);
        EXPECT_EQ(sound->Count(6, "Warning"), 1u);
        // Lets the opening finish before the press; the second wait gives a closing dialog time to
        // become inactive before staysOpen is compared.
        Frames(31);
        yesButton->Press();
        Frames(31);
        EXPECT_EQ(logOuts, c.logOuts);
        EXPECT_EQ(dialog->gameObject().activeSelf(), c.staysOpen);
        EXPECT_EQ(Application::isQuitRequested(), c.quits);
        // Two of the kinds leave the dialog open, so it is closed by hand to make the next row
        // open it afresh.
        dialog->gameObject().SetActive(false);
    }
    // Totals over all rows: one quit from the Quit row, and one scene click per row, which shows
    // that rewiring the button never dropped the scene's listener.
    EXPECT_EQ(hub->device().History().quitRequests, 1);
    EXPECT_EQ(sceneClicks, 3);
}

TEST_F(WarningTest, CancelClosesWithTheAnimationAndUnwiresOnlyItsOwnListener) {
    dialog->UpdatePrompt(StaticStrings::SignOut, WarningType::SignOut);
    Frames(31);
    dialog->ClickedNo();
    Frames(10);
    EXPECT_TRUE(dialog->gameObject().activeSelf());  // still scaling down
    Frames(25);
    EXPECT_FALSE(dialog->gameObject().activeSelf());
    EXPECT_EQ(yesButton->onClick.HandlerCount(), 1u);  // the scene's listener stayed

    dialog->UpdatePrompt(StaticStrings::SignOut, WarningType::SignOut);
    // A listener left over from the cancelled prompt would make this one press record {false,
    // false}.
    yesButton->Press();
    EXPECT_EQ(logOuts, std::vector<bool>{false});  // wired once again, not twice
}

// The buttons and text sit under an inner box, which is what the animation scales, while the outer
// object is what opens and closes.
class NoticePanelTest : public testing::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Notice");
        GameObject& box = GameObject::Create("Box", &o.transform());
        notice = &o.AddComponent<NoticePanel>();
        notice->CloseButton = &GameObject::Create("Close", &box.transform());
        notice->UpdateButton = &GameObject::Create("Update", &box.transform());
        notice->animatedPanel = &box.transform();
        notice->NoticeText = &box.AddComponent<Text>();
    }
    bool open() const { return notice->gameObject().activeSelf(); }
    Vector3 scale() const { return notice->animatedPanel->localScale(); }

    NoticePanel* notice = nullptr;
};

TEST_F(NoticePanelTest, StartsHiddenAndSurvivesSceneLoads) {
    EXPECT_EQ(NoticePanel::Instance(), notice);
    EXPECT_FALSE(open());
    EXPECT_FALSE(notice->CloseButton->activeSelf());
    EXPECT_FALSE(notice->UpdateButton->activeSelf());
    engine->scenes().Register(1, "Game", [](Scene&) {});
    engine->scenes().LoadSceneNow(1);
    EXPECT_EQ(NoticePanel::Instance(), notice);
}

// The closing call swaps the text at once, but the panel stays active until the shrink ends: still
// open after 15 frames, closed after 31, with the scale resting at 0.8.
TEST_F(NoticePanelTest, BusyThenDoneClosesWithTheTextAlreadyChanged) {
    notice->UpdatePanel(true, false, "Loading...Please Wait!");
    EXPECT_TRUE(open());
    EXPECT_FALSE(notice->CloseButton->activeSelf());
    EXPECT_EQ(notice->NoticeText->text, "Loading...Please Wait!");
    Frames(31);
    EXPECT_NEAR(scale().x, 1, 1e-4f);
    EXPECT_TRUE(sound->played.empty());

    notice->UpdatePanel(false, false, "Successful..");
    EXPECT_EQ(notice->NoticeText->text, "Successful..");
    Frames(15);
    EXPECT_TRUE(open());
    Frames(16);
    EXPECT_FALSE(open());
    EXPECT_NEAR(scale().x, 0.8f, 1e-4f);
    EXPECT_EQ(notice->NoticeText->text, "Successful..");
}

TEST_F(NoticePanelTest, AnErrorShowsTheCloseButtonAndPlaysFailed) {
    // Switched on by hand so that the check below proves the error hides it.
    notice->UpdateButton->SetActive(true);
    NoticeBox::ShowError("Login Failed..");  // as the sign-in flows reach it
    EXPECT_TRUE(notice->CloseButton->activeSelf());
    EXPECT_FALSE(notice->UpdateButton->activeSelf());
    // Compares the whole list, so a second sound or another channel fails too.
    EXPECT_EQ(sound->played, (std::vector<std::pair<int, std::string>>{{2, "Failed"}}));
    Frames(31);
    notice->ClosePanel();
    Frames(31);
    EXPECT_FALSE(open());

    // Every opening grows from 0.8.
    notice->UpdatePanel(true, false, "Fetching User Data...");
    // One frame in, the scale must lie between the 0.8 start and 1; the 0.79 bound leaves room for
    // rounding.
    Frames(1);
    EXPECT_LT(scale().x, 1.0f);
    EXPECT_GT(scale().x, 0.79f);
}

TEST_F(NoticePanelTest, ANoticeOpenedWhileTheLastOneClosesStaysOpen) {
    notice->UpdatePanel(true, false, "Updating User Profile...");
    Frames(31);
    notice->UpdatePanel(false, false, "Successful..");
    Frames(10);
    notice->UpdatePanel(true, true, "Failed To Save Data");
    // Runs well past the point where the interrupted closing would have ended, so a leftover
    // completion step would show up as a hidden panel.
    Frames(60);
    EXPECT_TRUE(open());
    EXPECT_NEAR(scale().x, 1, 1e-4f);
    EXPECT_EQ(notice->NoticeText->text, "Failed To Save Data");
}

TEST_F(NoticePanelTest, TheUpdateButtonOpensTheStorePage) {
    ServiceHub& hub = ServiceHub::Install(*engine);
    StaticStrings::RateUs = "https://store.example.com/kolvant";
    notice->TakeToUpdateAppLink();
    // RateUs is shared by the whole program, so it is emptied again before the check.
    StaticStrings::RateUs.clear();
    EXPECT_EQ(hub.device().History().openedUrls,
              std::vector<std::string>{"https://store.example.com/kolvant"});
}

class BubbleTest : public testing::UITest {
protected:
    // Returns an inactive bubble of zero size at the origin. The targets are set before a test
    // activates it, because activation starts the growth.
    BubblePopup& MakeBubble(const char* name, Vector2 pos, Vector2 size) {
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create(name);
        o.SetActive(false);
        RectTransform& rt = RectTransform::Ensure(o);
        rt.SetAnchoredPosition({0, 0});
        rt.SetSizeDelta({0, 0});
        auto& b = o.AddComponent<BubblePopup>();
        b.targetPosition = pos;
        b.targetSize = size;
        return b;
    }
};

TEST_F(BubbleTest, EveryOpenedBubbleAnnouncesItsGrowth) {
    BubblePopup& a = MakeBubble("A", {100, 200}, {400, 200});
    BubblePopup& b = MakeBubble("B", {-100, 50}, {300, 300});
    int popped = 0;
    // Adds 1 for an announcement of true and 0 for false. The handler refers to a local variable,
    // so it must be removed before the test returns.
    EventHandle h = BubblePopup::Popped.Add([&](bool v) { popped += v; });
    a.gameObject().SetActive(true);
    b.gameObject().SetActive(true);
    EXPECT_EQ(sound->Count(8, "Bubble"), 2u);
    Frames(15);
    EXPECT_EQ(popped, 0);
    Frames(16);
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(a.panelTransform->anchoredPosition(), Vector2(100, 200));
    EXPECT_EQ(b.panelTransform->sizeDelta(), Vector2(300, 300));

    // Hidden mid-growth: back to the closed bubble, and no announcement.
    a.gameObject().SetActive(false);
    a.gameObject().SetActive(true);
    Frames(5);
    a.gameObject().SetActive(false);
    // Longer than a full growth, so an animation that kept running while hidden would have raised
    // the count to 3.
    Frames(40);
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(a.panelTransform->anchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(a.panelTransform->sizeDelta(), Vector2(0, 0));
    BubblePopup::Popped.Remove(h);
}

TEST_F(BubbleTest, TheNextButtonNudgesOnceABubbleHasOpened) {
    BubblePopup& bubble = MakeBubble("Hint", {0, 100}, {300, 150});
    GameObject& next = GameObject::Create("Next");
    next.transform().SetLocalPosition({50, 60, 3});
    auto& nudge = next.AddComponent<NextButtonTween>();
    Frames(20);
    EXPECT_EQ(next.transform().localPosition().x, 50);  // waits for a bubble

    bubble.gameObject().SetActive(true);
    Frames(31);
    // One loop is 100 frames: x goes from 50 to about 70 and back. The tolerance of 1 absorbs the
    // few frames between the bubble's opening and the start of this count.
    Frames(50);  // half the loop: at the far end
    EXPECT_NEAR(next.transform().localPosition().x, 70, 1.0f);
    EXPECT_EQ(next.transform().localPosition().y, 60);
    Frames(50);
    EXPECT_NEAR(next.transform().localPosition().x, 50, 1.0f);
    // Stops partway through the next swing, so the slide change has a displacement to undo.
    Frames(25);
    nudge.OnSlideChange(true);
    // The button returns to its starting x and y, but z becomes 0 rather than the 3 it was given.
    // The 20 frames that follow show that the nudge has stopped.
    EXPECT_EQ(next.transform().localPosition(), Vector3(50, 60, 0));
    Frames(20);
    EXPECT_EQ(next.transform().localPosition(), Vector3(50, 60, 0));
}

}  // namespace
}  // namespace kolvant
