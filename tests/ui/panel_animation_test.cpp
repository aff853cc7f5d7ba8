/*
 * Checks the two ways a panel moves: PanelPopUp scales between a closed and an open size, and
 * PanelSlide travels between its place on screen and one outside it. The tests build a panel
 * through the fixture, step frames, and read the scale or position midway and at the end; 15
 * frames land inside an animation and 31 outlast it. Results depend on the screen size, which some
 * tests set and others take as 1080 by 2340. The BackButton tests also need a live PanelManager,
 * because the slide-out ends by returning it to the menu.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/panel_slide.h"
#include "ui_fixture.h"

namespace kolvant {
namespace {

class PanelAnimationTest : public testing::UITest {
protected:
    PanelPopUp& MakePopUp(Vector3 closed, Vector3 open, Vector3 offset = {0, 0, 0},
                          bool avoid = false) {
        // Components start when the scope closes, so the fields set below are in place by then.
        // Without it the panel would start on its default scales.
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Dialog");
        auto& p = o.AddComponent<PanelPopUp>();
        p.OriginalScale = closed;
        p.NewScale = open;
        p.scaleOffset = offset;
        p.avoidAspectScaling = avoid;
        return p;
    }
    PanelSlide& MakeSlide(SlideDirection direction, Vector2 at) {
        Engine::BuildScope scope;
        GameObject& o = GameObject::Create("Sliding");
        // The position is set before the slide is added, because the slide takes the place it
        // finds as its onScreenPosition.
        RectTransform::Ensure(o).SetAnchoredPosition(at);
        auto& s = o.AddComponent<PanelSlide>();
        s.slideDirection = direction;
        return s;
    }
    static Vector2 Pos(PanelSlide& s) { return s.panelTransform->anchoredPosition(); }
};

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(PanelAnimationTest, PopUpScalesFollowTheScreenAspect) {
    struct Case {
        int w, h;
        float factor;
    };
    // The factor is the aspect divided by 0.5625 (9:16), capped at 1. 1080x2400 gives 0.45 /
    // 0.5625 = 0.8, while 1440x1920 would give 1.33 and stays at 1.
    const Case cases[] = {{1080, 2340, 1080.0f / 2340.0f / 0.5625f},
                          {1080, 1920, 1},
                          {1440, 1920, 1},
                          {1080, 2400, 0.8f}};
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        PanelPopUp& p = MakePopUp({0.5f, 0.5f, 1}, {1, 1, 1}, {0.1f, 0, 0});
        EXPECT_NEAR(p.aspectScaleFactor, c.factor, 1e-5f) << c.w << "x" << c.h;
        // The offset is added after the scaling and isn't scaled itself: at 1080x2340 the closed x
        // is 0.5 * 0.8205 + 0.1 = 0.5103.
        ExpectNear(p.OriginalScale, Vector3{0.5f * c.factor + 0.1f, 0.5f * c.factor, c.factor});
        ExpectNear(p.NewScale, Vector3{c.factor + 0.1f, c.factor, c.factor});
        // The open scale as it was set, before factor and offset, stays available here.
        ExpectNear(p.initialNewScale, Vector3{1, 1, 1});
        Object::Destroy(p.gameObject());
        // Lets the destroyed dialog go before the next case changes the screen size.
        Frames(1);
    }
    Screen::SetSize(1080, 2340);
    EXPECT_NEAR(NarrowScreenFactor(ScreenAspect()), 0.820513f, 1e-5f);
    PanelPopUp& kept = MakePopUp({0, 0, 0}, {1, 1, 1}, {0.1f, 0.1f, 0.1f}, true);
    EXPECT_FLOAT_EQ(kept.aspectScaleFactor, 1);
    ExpectNear(kept.NewScale, Vector3{1, 1, 1});  // untouched, offset included
}

TEST_F(PanelAnimationTest, ADialogPopsUpWhenShownAndClosesThroughItsCallback) {
    // 9:16 gives a factor of 1, so the scales below can be compared with the plain values passed
    // in.
    Screen::SetSize(1080, 1920);
    PanelPopUp& p = MakePopUp({0, 0, 0}, {1, 1, 1});
    Transform& t = p.transform();
    EXPECT_EQ(sound->Count(3, "Panel"), 1u);  // popped up on enable
    Frames(31);
    ExpectNear(t.localScale(), Vector3{1, 1, 1});

    std::vector<bool> results;
    // The callback gets false when a close ends and true when a pop-up ends. Hiding the panel is
    // done by the callback here, so it stays active while it shrinks.
    p.Disable([&](bool v) {
        results.push_back(v);
        p.gameObject().SetActive(false);
    });
    Frames(15);
    EXPECT_TRUE(p.gameObject().activeSelf());
    Frames(16);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(p.gameObject().activeSelf());
    ExpectNear(t.localScale(), Vector3{0, 0, 0});

    // Shown again mid-close: the newer pop-up wins and the old close never hides it.
    p.gameObject().SetActive(true);
    Frames(31);
    p.Disable([&](bool) { p.gameObject().SetActive(false); });
    Frames(10);
    // Starts ten frames into the close. If the old close still ran its callback, the panel would
    // be hidden by the end of the 40 frames.
    p.PopUp([&](bool v) { results.push_back(v); });
    Frames(40);
    EXPECT_TRUE(p.gameObject().activeSelf());
    // The pop-up that runs on enabling has no callback, so only the explicit PopUp call adds the
    // true.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    ExpectNear(t.localScale(), Vector3{1, 1, 1});
}

// Without the snap, a panel hidden mid-animation would keep a half-open scale. Aspect scaling is
// switched off, so 0.2 is the exact closed value.
TEST_F(PanelAnimationTest, DisablingSnapsToTheClosedScale) {
    PanelPopUp& p = MakePopUp({0.2f, 0.2f, 0.2f}, {1, 1, 1}, {}, true);
    Frames(5);  // mid pop-up
    p.gameObject().SetActive(false);
    Frames(1);
    ExpectNear(p.transform().localScale(), Vector3{0.2f, 0.2f, 0.2f});
}

TEST_F(PanelAnimationTest, ALeftPanelEntersFromTheLeftFirstThenFromTheRight) {
    PanelSlide& s = MakeSlide(SlideDirection::Left, {0, 50});
    EXPECT_EQ(s.onScreenPosition, Vector2(0, 50));
    // Created off screen on the left, and at once sliding in from there.
    Frames(1);
    // One frame in, the panel has left its start at -1080 but is still short of 0; y doesn't take
    // part in the slide.
    EXPECT_LT(Pos(s).x, 0);
    EXPECT_FLOAT_EQ(Pos(s).y, 50);
    Frames(30);
    EXPECT_NEAR(Pos(s).x, 0, 1e-3f);

    s.gameObject().SetActive(false);
    // Hiding parks the panel on the right at once, with no frame stepped, and so decides the side
    // of the next entry.
    EXPECT_EQ(Pos(s), Vector2(1080, 50));
    s.gameObject().SetActive(true);
    Frames(1);
    EXPECT_GT(Pos(s).x, 0);
    Frames(30);
    EXPECT_NEAR(Pos(s).x, 0, 1e-3f);
}

// Each direction replaces one coordinate with a full screen width or height and keeps the other
// from onScreenPosition: Left turns {30, 40} into {-1080, 40}, Top into {30, 2340}.
TEST_F(PanelAnimationTest, OffScreenPositionsUseTheScreenSize) {
    PanelSlide& s = MakeSlide(SlideDirection::Top, {30, 40});
    struct Case {
        SlideDirection d;
        Vector2 at;
    };
    for (const Case& c :
         {Case{SlideDirection::Left, {-1080, 40}}, Case{SlideDirection::Right, {1080, 40}},
          Case{SlideDirection::Top, {30, 2340}}, Case{SlideDirection::Bottom, {30, -2340}}}) {
        s.CalculateOffScreenPosition(c.d);
        EXPECT_EQ(s.offScreenPosition, c.at);
    }
}

// A screen-sized panel on a canvas waits wholly off screen, whatever the window's pixels are.
TEST_F(PanelAnimationTest, OffScreenIsOneCanvasAwayAtAnyWindowSize) {
    // Half the usual size, a landscape window and double the size, so pixels and canvas units
    // differ in both directions.
    for (Vector2 window : {Vector2(540, 1170), Vector2(1600, 900), Vector2(2160, 4680)}) {
        Screen::SetSize(static_cast<int>(window.x), static_cast<int>(window.y));
        // The window size is held in two places, and both must agree before the canvas is created.
        UISystem::Get().SetScreenSize(window);
        Canvas* canvas = nullptr;
        PanelSlide* slide = nullptr;
        {
            Engine::BuildScope scope;
            GameObject& root = GameObject::Create("Canvas");
            canvas = &root.AddComponent<Canvas>();
            GameObject& o = GameObject::Create("Board", &root.transform());
            // Stretched to fill the canvas, the panel needs a whole canvas of travel to be out of
            // sight; any shorter way would leave a strip showing.
            RectTransform::Ensure(o).Stretch();
            slide = &o.AddComponent<PanelSlide>();
            slide->slideDirection = SlideDirection::Left;
        }
        const Rect screen{0, 0, canvas->size().x, canvas->size().y};
        // Area of the panel still on the canvas, in canvas units. The checks allow half a square
        // unit for rounding at the shared edge.
        auto overlap = [&] {
            const Rect r = Rect::Intersect(slide->panelTransform->CanvasRect(), screen);
            return r.width * r.height;
        };
        // Created off screen on the left.
        EXPECT_LE(overlap(), 0.5f) << window.x << "x" << window.y;
        for (SlideDirection d :
             {SlideDirection::Right, SlideDirection::Top, SlideDirection::Bottom}) {
            slide->CalculateOffScreenPosition(d);
            // CalculateOffScreenPosition only works out the target; this call moves the panel
            // there.
            slide->ApplyOffScreenPosition();
            EXPECT_LE(overlap(), 0.5f)
                << window.x << "x" << window.y << " direction " << static_cast<int>(d);
        }
        Object::Destroy(canvas->gameObject());
        Frames(1);
    }
}

TEST_F(PanelAnimationTest, BackButtonSlidesOutThenReturnsToTheMenu) {
    GameObject& menu = GameObject::Create("Menu");
    auto& manager = GameObject::Create("Manager").AddComponent<PanelManager>();
    PanelSlide& s = MakeSlide(SlideDirection::Right, {0, 0});
    manager._panels = {&menu};
    for (int i = 0; i < 5; ++i)
        manager._panels.emplace_back(i == 2 ? &s.gameObject() : &GameObject::Create("P"));
    // Lets the slide-in that began on creation finish, so the back button starts from rest.
    Frames(31);
    std::vector<PanelTypes> seen;
    EventHandle h = PanelManager::currentPanel.Add([&](PanelTypes p) { seen.push_back(p); });

    s.BackButton();
    Frames(15);
    // Halfway out the panel is still active; it's switched off and the menu announced when the
    // slide ends.
    EXPECT_GT(Pos(s).x, 0);
    EXPECT_TRUE(s.gameObject().activeSelf());
    Frames(16);
    EXPECT_FALSE(s.gameObject().activeSelf());
    EXPECT_EQ(seen, std::vector<PanelTypes>{PanelTypes::Menu});
    EXPECT_EQ(Pos(s), Vector2(1080, 0));
    // The event is static and the listener refers to a local vector, so it must be gone before the
    // test returns.
    PanelManager::currentPanel.Remove(h);
}

TEST_F(PanelAnimationTest, SlideInWithACallbackAndNoSoundWhenAsked) {
    PanelSlide& s = MakeSlide(SlideDirection::Bottom, {0, 0});
    s.playSoundOnOpen = false;
    s.gameObject().SetActive(false);
    // The panel was created before its sound was turned off, so anything played until now is
    // dropped from the record.
    sound->played.clear();
    std::vector<bool> done;
    // SlideIn also switches the hidden panel on, as the last check shows. The direction given here
    // is used in place of the panel's own, Bottom.
    s.SlideIn([&](bool v) { done.push_back(v); }, SlideDirection::Right);
    Frames(31);
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_TRUE(sound->played.empty());
    s.SlideOut([&](bool v) { done.push_back(v); }, SlideDirection::Top);
    Frames(31);
    EXPECT_EQ(done, (std::vector<bool>{true, false}));
    EXPECT_EQ(Pos(s), Vector2(0, 2340));
    EXPECT_TRUE(s.gameObject().activeSelf());  // the callback ends the panel, not the slide
}

TEST_F(PanelAnimationTest, TheBackButtonPressedAgainWhileLeavingKeepsTheSlideOutGoing) {
    GameObject& menu = GameObject::Create("Menu");
    auto& manager = GameObject::Create("Manager").AddComponent<PanelManager>();
    PanelSlide& s = MakeSlide(SlideDirection::Right, {0, 0});
    manager._panels = {&menu};
    for (int i = 0; i < 5; ++i)
        manager._panels.emplace_back(i == 2 ? &s.gameObject() : &GameObject::Create("P"));
    Frames(31);
    // Presses come at frames 0, 10 and 20, and the check at frame 32. A slide restarted by the
    // last press would be only 12 frames old, with the panel still showing.
    for (int press = 0; press < 3; ++press) {
        s.BackButton();
        Frames(10);
    }
    Frames(2);
    EXPECT_FALSE(s.gameObject().activeSelf()) << "gone when the first slide-out ends";
    EXPECT_EQ(manager.selectedPanel, PanelTypes::Menu);
    // Opened again, it leaves again.
    s.SlideIn();
    Frames(31);
    s.BackButton();
    Frames(31);
    EXPECT_FALSE(s.gameObject().activeSelf());
}

}  // namespace
}  // namespace kolvant
