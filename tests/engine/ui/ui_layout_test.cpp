// Rectangles, canvas scaling, hit testing, layout groups and masks.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/screen_draw.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text_graphic.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

// The tests build a tree with the ui:: builders, let frames or UpdateLayout() place it, and read
// rectangles back in canvas units. Canvas y runs upwards from the bottom left, so a rectangle's
// top edge is y + height. Points for the pointer calls have to go through Screen(), because those
// take window pixels with y running downwards.
class UILayoutTest : public testing::EngineTest {
protected:
    UISystem& ui() { return UISystem::Get(); }
    // Screen pixels (origin top left) of a canvas point.
    Vector2 Screen(const Canvas& c, Vector2 canvasPoint) { return c.CanvasToScreen(canvasPoint); }
};

// One canvas is built and then only the window changes, so each row also proves that nothing of
// the previous window sticks.
TEST_F(UILayoutTest, CanvasScalesTheReferenceToTheWindow) {
    // The scale is the smaller of width / 1080 and height / 2340, and the canvas size is the
    // window divided by it. For 1920 × 1080 that is min(1.778, 0.4615) = 0.4615, which gives a
    // canvas of 4160 × 2340.
    struct Case {
        Vector2 screen;
        float scale;
        Vector2 size;
    };
    // The whole 1080 × 2340 reference stays visible: a wide window adds room at the sides.
    const Case cases[] = {
        {{1080, 2340}, 1.0f, {1080, 2340}},
        {{540, 1170}, 0.5f, {1080, 2340}},
        {{1920, 1080}, 1080.0f / 2340.0f, {1920 * 2340.0f / 1080.0f, 2340}},
        {{1080, 1920}, 1920.0f / 2340.0f, {1080 * 2340.0f / 1920.0f, 2340}},
    };
    GameObject& root = ui::Canvas().Build();
    Canvas& canvas = *root.GetComponent<Canvas>();
    for (const Case& c : cases) {
        ui().SetScreenSize(c.screen);
        // Read straight after SetScreenSize with no frame in between: scale and size must be
        // current at once.
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(canvas.size().x, c.size.x, 0.05f);
        EXPECT_NEAR(canvas.size().y, c.size.y, 0.05f);
    }
}

// The expected numbers come from one rule: anchor point in the parent, plus anchored position,
// minus pivot times size. Neither builder call for the panel names an anchor or pivot, and the
// results below hold them to the centre.
TEST_F(UILayoutTest, AnchorsPivotAndAnchoredPositionPlaceTheRect) {
    GameObject* panel = nullptr;
    GameObject* corner = nullptr;
    ui::Canvas()
        .Children({ui::Panel("Panel").Size(600, 400).Pos(100, -50).BindObject(panel).Children({
            ui::Image("Corner").Anchor({1, 1}).Pivot({1, 1}).Size(100, 50).Pos(-10, -10).BindObject(
                corner),
        })})
        .Build();
    Frames(1);
    // Centre anchored at the canvas centre (540, 1170), moved by (100, -50).
    Rect p = RectTransform::Of(*panel)->CanvasRect();
    // The left edge is 540 + 100 - 300 = 340 and the bottom edge 1170 - 50 - 200 = 920, each half
    // a size away from the moved centre.
    EXPECT_FLOAT_EQ(p.x, 540 + 100 - 300);
    EXPECT_FLOAT_EQ(p.y, 1170 - 50 - 200);
    EXPECT_FLOAT_EQ(p.width, 600);
    // Upper-right anchored child, pivot at its own upper right, 10 in from the corner.
    Rect c = RectTransform::Of(*corner)->CanvasRect();
    // The panel spans 340 to 940 and 920 to 1320, so the child's upper right corner lies at (930,
    // 1310) and its lower left at (830, 1260).
    EXPECT_FLOAT_EQ(c.x + c.width, p.x + p.width - 10);
    EXPECT_FLOAT_EQ(c.y + c.height, p.y + p.height - 10);

    // A local position written on the Transform is adopted as the anchored position.
    RectTransform& crt = *RectTransform::Of(*corner);
    Vector3 lp = corner->transform().localPosition();
    // Anchors and pivot stay as they are, so a local shift of -20 is the same shift of the
    // anchored position: -10 becomes -30.
    corner->transform().SetLocalPosition(lp + Vector3(-20, 0, 0));
    EXPECT_FLOAT_EQ(crt.anchoredPosition().x, -30);

    // Offsets move single edges: lowering the top edge keeps the bottom.
    float bottom = crt.CanvasRect().y;
    // With the pivot on the top edge, a smaller size alone would raise the bottom. The setter
    // therefore has to move the anchored position too: the top goes from -10 to -30, the height
    // from 50 to 30, and the bottom stays at 1260.
    crt.SetOffsetMax({crt.offsetMax().x, crt.offsetMax().y - 20});
    EXPECT_FLOAT_EQ(crt.CanvasRect().y, bottom);
    EXPECT_FLOAT_EQ(crt.CanvasRect().height, 30);
}

// The child's anchors span the full width and the lower half of the panel, so its size comes from
// the parent and its own size delta is only added on top.
TEST_F(UILayoutTest, StretchedChildFollowsAParentResize) {
    GameObject* panel = nullptr;
    GameObject* fill = nullptr;
    ui::Canvas()
        .Children({ui::Panel("Panel").Size(400, 400).BindObject(panel).Children({
            ui::Image("Fill").Anchors({0, 0}, {1, 0.5f}).Pivot({0, 0}).BindObject(fill),
        })})
        .Build();
    // A zero delta makes the rectangle equal to the anchored area; any other value would be added
    // to the 800 × 100 expected below.
    RectTransform::Of(*fill)->SetSizeDelta({0, 0});
    RectTransform::Of(*panel)->SetSizeDelta({800, 200});
    Frames(1);
    Rect r = RectTransform::Of(*fill)->CanvasRect();
    Rect pr = RectTransform::Of(*panel)->CanvasRect();
    EXPECT_FLOAT_EQ(r.x, pr.x);
    EXPECT_FLOAT_EQ(r.y, pr.y);
    // The panel is 800 × 200 by the time the frame runs, and the anchors take all of the width and
    // half of the height.
    EXPECT_FLOAT_EQ(r.width, 800);
    EXPECT_FLOAT_EQ(r.height, 100);
}

// Each rectangle is placed from its parent's as the pass leaves it: a resize high up reaches the
// bottom of the tree in one pass.
TEST_F(UILayoutTest, ARectDeepInTheTreeFollowsEveryResizeAboveItInOnePass) {
    // Three levels, each sized from the one above: the panel has a fixed size, mid stretches over
    // it, and leaf covers mid's upper right quarter.
    GameObject *panel = nullptr, *mid = nullptr, *leaf = nullptr;
    ui::Canvas()
        .Children({ui::Panel("Panel").Size(400, 400).BindObject(panel).Children({
            ui::Panel("Mid").Stretch().BindObject(mid).Children({
                ui::Image("Leaf").Anchors({0.5f, 0.5f}, {1, 1}).Pivot({0, 0}).BindObject(leaf),
            }),
        })})
        .Build();
    // A delta of -40 on a stretched rectangle with a centred pivot takes 20 off each side, hence
    // the +20 offsets below.
    RectTransform::Of(*mid)->SetSizeDelta({-40, -40});
    RectTransform::Of(*leaf)->SetSizeDelta({0, 0});
    // This frame settles the tree at the old size, where mid is 360 × 360 and leaf 180 × 180. The
    // resize that follows then starts from finished rectangles that could be wrongly kept.
    Frames(1);
    RectTransform::Of(*panel)->SetSizeDelta({800, 200});
    // One frame on purpose: a pass that placed a child before its parent would still show leaf at
    // a size taken from the old panel, and a second frame could hide that.
    Frames(1);
    const Rect p = RectTransform::Of(*panel)->CanvasRect();
    const Rect m = RectTransform::Of(*mid)->CanvasRect();
    const Rect l = RectTransform::Of(*leaf)->CanvasRect();
    EXPECT_FLOAT_EQ(m.x, p.x + 20);
    EXPECT_FLOAT_EQ(m.y, p.y + 20);
    // 800 - 40 = 760 and 200 - 40 = 160; leaf then gets half of each, 380 × 80, starting at mid's
    // centre.
    EXPECT_FLOAT_EQ(m.width, 760);
    EXPECT_FLOAT_EQ(m.height, 160);
    EXPECT_FLOAT_EQ(l.x, m.x + 380);
    EXPECT_FLOAT_EQ(l.y, m.y + 80);
    EXPECT_FLOAT_EQ(l.width, 380);
    EXPECT_FLOAT_EQ(l.height, 80);
}

// The points are given in canvas units from the bottom centre, where the button is anchored, so
// the same offsets can be reused for windows of different shapes.
TEST_F(UILayoutTest, HitTestingFollowsAnchorsPivotScaleRotationAndWindowSize) {
    GameObject* button = nullptr;
    ui::Canvas()
        .Children({ui::Button("Play")
                       .Anchor({0.5f, 0})
                       .Pivot({0.5f, 0})
                       .Pos(0, 200)
                       .Size(400, 100)
                       .Scale(1.5f)
                       .BindObject(button)})
        .Build();
    Frames(1);
    Canvas& canvas = *button->GetComponentInParent<Canvas>();
    // Scaled 1.5 about its bottom-centre pivot: 600 × 150 from y = 200.
    struct Case {
        Vector2 screen;            // window size
        Vector2 fromBottomCentre;  // canvas units from the canvas's bottom centre
        bool hit;
    };
    // The scaled button reaches 300 to each side and from 200 to 350 in height. Unscaled it would
    // end at 200 to the side and at 300 in height, so (290, 340) needs the scale on both axes,
    // while (310, 300) misses by 10. In the wide window the canvas is 4160 across, so -1500 is
    // still on the canvas and misses only because the button is not there.
    const Case cases[] = {
        {{1080, 2340}, {0, 210}, true},
        {{1080, 2340}, {290, 340}, true},  // inside only because of the scale
        {{1080, 2340}, {310, 300}, false},
        {{1080, 2340}, {0, 195}, false},  // below the pivot edge
        {{1920, 1080}, {0, 210}, true},   // wide window: the canvas is wider, still centred
        {{1920, 1080}, {-1500, 210}, false},
        {{540, 1170}, {0, 345}, true},
    };
    for (const Case& c : cases) {
        ui().SetScreenSize(c.screen);
        // No frame runs in this loop, so the layout pass is called by hand; the button's place
        // depends on the canvas width, which has just changed.
        ui().UpdateLayout();
        Vector2 s =
            Screen(canvas, {canvas.size().x / 2 + c.fromBottomCentre.x, c.fromBottomCentre.y});
        if (c.screen.x == 1920) {
            // The scale in this window is 1080 / 2340, so -1500 canvas units land at 960 - 692.3 =
            // 267.7 pixels. This checks the conversion itself, apart from the hit test that uses
            // it.
            EXPECT_NEAR(s.x, 960 + c.fromBottomCentre.x * 1080 / 2340.0f, 0.01f);  // window pixels
        }
        Graphic* hit = ui().RaycastTop(s);
        // The hit has to be the button's own graphic: one on a child object would count as a miss
        // here. A null result stands for nothing hit.
        EXPECT_EQ(hit != nullptr && &hit->gameObject() == button, c.hit)
            << c.screen.x << "x" << c.screen.y << " at " << c.fromBottomCentre.x << ","
            << c.fromBottomCentre.y;
        // Must agree with the raycast, so the bare canvas around the button does not count as UI.
        EXPECT_EQ(ui().IsPointerOverUI(s), c.hit);
    }

    // A quarter turn about the pivot: the button now reaches left of the centre line.
    ui().SetScreenSize({1080, 2340});
    button->transform().SetLocalScale({1, 1, 1});
    // Turning by 90 degrees about the pivot at (540, 200) sends a local (x, y) to (-y, x). The 400
    // × 100 button then covers x from 440 to 540 and y from 200 to 600, which holds (460, 300) but
    // not (620, 300).
    button->transform().SetLocalEulerAngles({0, 0, 90});
    ui().UpdateLayout();
    EXPECT_TRUE(ui().IsPointerOverUI(Screen(canvas, {540 - 80, 300})));
    EXPECT_FALSE(ui().IsPointerOverUI(Screen(canvas, {540 + 80, 300})));
}

// Later siblings lie above earlier ones, so the order of the three children decides who gets a
// press: Overlay, then Front, then Back.
TEST_F(UILayoutTest, TopmostTargetGetsThePressAndGroupsCanLetItThrough) {
    GameObject *back = nullptr, *front = nullptr, *overlay = nullptr;
    int backClicks = 0, frontClicks = 0;
    ui::Canvas()
        .Children({
            ui::Button("Back").Size(400, 200).BindObject(back).OnClick([&] { ++backClicks; }),
            ui::Button("Front").Size(200, 100).BindObject(front).OnClick([&] { ++frontClicks; }),
            ui::Image("Overlay").Stretch().BindObject(overlay).With<CanvasGroup>(),
        })
        .Build();
    Frames(1);
    Canvas& canvas = *back->GetComponentInParent<Canvas>();
    Vector2 centre = Screen(canvas, {540, 1170});
    // Back reaches 200 to each side of the centre and Front only 100, so a point 150 to the right
    // is over Back alone.
    Vector2 edge = Screen(canvas, {540 + 150, 1170});

    // A full-screen image on top swallows the press.
    ui().PointerDown(0, centre);
    ui().PointerUp(0, centre);
    EXPECT_EQ(frontClicks + backClicks, 0);
    // Near the canvas corner only the stretched overlay is present, which makes this point a probe
    // for whether the overlay takes the pointer.
    EXPECT_TRUE(ui().IsPointerOverUI(Screen(canvas, {10, 10})));

    // Read at the next press: no frame runs between this change and the clicks that must now reach
    // the buttons.
    overlay->GetComponent<CanvasGroup>()->blocksRaycasts = false;
    ui().PointerDown(0, centre);
    ui().PointerUp(0, centre);
    ui().PointerDown(0, edge);
    ui().PointerUp(0, edge);
    // One click each: the centre goes to Front alone although Back lies under it as well, and the
    // edge goes to Back.
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
    EXPECT_FALSE(ui().IsPointerOverUI(Screen(canvas, {10, 10})));

    // Releasing away from the pressed button is no click; nor is a non-interactable button.
    ui().PointerDown(0, centre);
    // (10, 10) is empty now that the overlay lets the pointer through, so the release finds no
    // button at all.
    ui().PointerUp(0, Screen(canvas, {10, 10}));
    front->GetComponent<Button>()->SetInteractable(false);
    ui().PointerDown(0, centre);
    ui().PointerUp(0, centre);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);  // the disabled button still blocks what is behind it

    // Inactive objects neither draw nor take the pointer.
    front->SetActive(false);
    ui().PointerDown(0, centre);
    ui().PointerUp(0, centre);
    EXPECT_EQ(backClicks, 2);
}

// Both canvases cover the centre, so only the sorting order can decide between A and B.
TEST_F(UILayoutTest, HigherSortingOrderCanvasIsOnTop) {
    GameObject& low = ui::Canvas("Low").Children({ui::Image("A").Stretch()}).Build();
    GameObject& high = ui::Canvas("High").Children({ui::Image("B").Size(100, 100)}).Build();
    low.GetComponent<Canvas>()->sortingOrder = 5;
    Frames(1);
    Vector2 centre = Screen(*low.GetComponent<Canvas>(), {540, 1170});
    // High was built later but keeps its default order, and 5 on the other canvas beats that: the
    // order outranks the build sequence.
    EXPECT_EQ(ui().RaycastTop(centre)->gameObject().name(), "A");
    // Takes effect without another frame; 10 now beats 5.
    high.GetComponent<Canvas>()->sortingOrder = 10;
    EXPECT_EQ(ui().RaycastTop(centre)->gameObject().name(), "B");
}

// The padding reads left, right, top, bottom: 20, 20, 30, 40, with 10 between rows. The list
// starts with height 0 and its ContentSizeFitter sets the height from the rows.
TEST_F(UILayoutTest, VerticalListPlacesRowsAndTheContentGrows) {
    GameObject* list = nullptr;
    ui::Canvas()
        .Children({ui::VerticalList("List", 10, {20, 20, 30, 40})
                       .Anchor({0.5f, 1})
                       .Pivot({0.5f, 1})
                       .Size(800, 0)
                       .With<ContentSizeFitter>()
                       .BindObject(list)})
        .Build();
    // -1 leaves the row without a preferred width, and the list stretches it to 760; only the
    // height is asked for.
    auto addRow = [&](float h) { ui::Image("Row").Preferred(-1, h).Build(&list->transform()); };
    addRow(100);
    addRow(150);
    Frames(1);
    RectTransform& lrt = *RectTransform::Of(*list);
    // Top padding, first row, gap, second row, bottom padding: 330 in all. The gap appears once,
    // between the rows, and not after the last.
    EXPECT_FLOAT_EQ(lrt.size().y, 30 + 100 + 10 + 150 + 40);
    float top = lrt.CanvasRect().y + lrt.CanvasRect().height;
    EXPECT_FLOAT_EQ(top, 2340);  // pinned to the top while it grows downwards

    auto rows = list->Children();
    Rect r0 = RectTransform::Of(*rows[0])->CanvasRect();
    Rect r1 = RectTransform::Of(*rows[1])->CanvasRect();
    EXPECT_FLOAT_EQ(r0.y + r0.height, top - 30);
    EXPECT_FLOAT_EQ(r0.height, 100);
    EXPECT_FLOAT_EQ(r0.width, 800 - 40);  // stretched across, less the padding
    EXPECT_FLOAT_EQ(r0.x, lrt.CanvasRect().x + 20);
    // The first row spans 2210 to 2310, so the second one's top edge is at 2200.
    EXPECT_FLOAT_EQ(r1.y + r1.height, r0.y - 10);

    addRow(100);
    // The snapshot in rows was taken before the third row was added, so back() is the 150 row.
    // Without it the height is 280 instead of 440: its own height and one gap both go.
    rows.back()->SetActive(false);  // hidden rows take no room
    Frames(1);
    EXPECT_FLOAT_EQ(lrt.size().y, 30 + 100 + 10 + 100 + 40);
}

// Cells are 100 × 50 with gaps of 10 across and 5 down, three to a row. The fitter sets the
// height, and the pivot on the top edge keeps that edge in place meanwhile.
TEST_F(UILayoutTest, GridFillsRowsFromTheUpperLeft) {
    GameObject* grid = nullptr;
    ui::Canvas()
        .Children({ui::Grid("Grid", {100, 50}, {10, 5}, 3)
                       .Size(400, 0)
                       .Pivot({0.5f, 1})
                       .With<ContentSizeFitter>()
                       .BindObject(grid)})
        .Build();
    // Seven cells fill two rows of three and start a third, so the height must round up to three
    // rows: 3 × 50 + 2 × 5 = 160.
    for (int i = 0; i < 7; ++i) ui::Image("Cell").Build(&grid->transform());
    Frames(1);
    RectTransform& g = *RectTransform::Of(*grid);
    EXPECT_FLOAT_EQ(g.size().y, 3 * 50 + 2 * 5);
    Rect gr = g.CanvasRect();
    auto cells = grid->Children();
    Rect c4 = RectTransform::Of(*cells[4])->CanvasRect();  // row 1, column 1
    // Index 4 is row 4 / 3 = 1 and column 4 % 3 = 1. One column step is 100 + 10 = 110 and one row
    // step 50 + 5 = 55, measured down from the grid's top edge.
    EXPECT_FLOAT_EQ(c4.x, gr.x + 110);
    EXPECT_FLOAT_EQ(c4.y + c4.height, gr.y + gr.height - 55);
    // The cells were built without a size, so this width can only come from the grid's cell size.
    EXPECT_FLOAT_EQ(c4.width, 100);
}

// The mask spans 1120 to 1220 in height and the image in it 1020 to 1320, so the image sticks out
// by 100 above and below.
TEST_F(UILayoutTest, MaskClipsDrawingAndHits) {
    GameObject *mask = nullptr, *inner = nullptr;
    ui::Canvas()
        .Children({ui::Mask("Mask").Size(200, 100).BindObject(mask).Children({
            ui::Image("Inner", Color(1, 0, 0)).Size(200, 300).BindObject(inner),
        })})
        .Build();
    Frames(1);
    Canvas& canvas = *mask->GetComponentInParent<Canvas>();
    ScreenDrawList list;
    ScreenDraw::Paint(list);
    // One command for two objects: the mask adds no quad of its own, only the clip on its child's.
    ASSERT_EQ(list.commands().size(), 1u);
    const ScreenCommand& cmd = list.commands()[0];
    EXPECT_TRUE(cmd.clipped);
    EXPECT_FLOAT_EQ(cmd.clip.y, 1170 - 50);
    EXPECT_FLOAT_EQ(cmd.clip.height, 100);
    // The quad keeps its full height and the clip travels beside it, so the image is cut at draw
    // time, not shrunk.
    EXPECT_FLOAT_EQ(cmd.quad.rect.height, 300);

    // Inside the image but outside the mask: not hit.
    EXPECT_EQ(ui().RaycastTop(Screen(canvas, {540, 1170 + 40})), inner->GetComponent<Graphic>());
    EXPECT_EQ(ui().RaycastTop(Screen(canvas, {540, 1170 + 80})), nullptr);

    // Lowering the mask's top edge hides the copy from above; an empty mask draws nothing.
    RectTransform& m = *RectTransform::Of(*mask);
    // The mask shrinks from 100 to 50 in height with its bottom edge still at 1120. No frame runs
    // before the next Paint, which must therefore pick up the new rectangle itself.
    m.SetOffsetMax({m.offsetMax().x, m.offsetMax().y - 50});
    ScreenDraw::Paint(list);
    EXPECT_FLOAT_EQ(list.commands()[0].clip.height, 50);
    EXPECT_FLOAT_EQ(list.commands()[0].clip.y, 1170 - 50);
    // The second 50 brings the height to 0. The list still held a command from the paint before,
    // so an empty result also shows that Paint starts the list over.
    m.SetOffsetMax({m.offsetMax().x, m.offsetMax().y - 50});
    ScreenDraw::Paint(list);
    EXPECT_TRUE(list.commands().empty());
}

// The panel's own alpha 0.5 times the group's 0.5 gives 0.25. The multiplied value must show up in
// the quad, since that is what gets drawn.
TEST_F(UILayoutTest, CanvasGroupAlphaMultipliesIntoWhatIsDrawn) {
    GameObject* panel = nullptr;
    ui::Canvas()
        .Children({ui::Panel("Panel", Color(1, 1, 1, 0.5f))
                       .BindObject(panel)
                       .With<CanvasGroup>([](CanvasGroup& g) { g.alpha = 0.5f; })})
        .Build();
    Frames(1);
    ScreenDrawList list;
    ScreenDraw::Paint(list);
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_FLOAT_EQ(list.commands()[0].quad.color.a, 0.25f);
    EXPECT_FLOAT_EQ(list.commands()[0].quad.cornerRadius, ui::Theme::panelRadius);
}

// A vertical list that counts its layout passes.
class CountingList final : public HorizontalOrVerticalLayoutGroup {
public:
    // The 1 picks the vertical axis of the shared base class.
    CountingList() : HorizontalOrVerticalLayoutGroup(1) {}
    // Hands on to the base after counting; without that call the rows would stay unplaced and the
    // stacking checks would fail.
    void Arrange() override {
        ++arranged;
        HorizontalOrVerticalLayoutGroup::Arrange();
    }
    int arranged = 0;
};

// Checks both halves of incremental layout: the count must stand still while nothing changes, and
// after a change it must rise and the rows must fit again.
TEST_F(UILayoutTest, LayoutRunsAgainOnlyWhereSomethingChangedAndThenMatchesTheChange) {
    GameObject *list = nullptr, *other = nullptr, *filler = nullptr, *label = nullptr;
    CountingList* group = nullptr;
    ui::Canvas()
        .Children({
            ui::Empty("List")
                .Anchor({0.5f, 1})
                .Pivot({0.5f, 1})
                .Size(800, 0)
                .With<CountingList>([](CountingList& g) { g.spacing = 10; })
                .With<ContentSizeFitter>()
                .Bind(group)
                .BindObject(list)
                .Children({
                    ui::Image("Row").Size(0, 100),
                    ui::Image("Row").Size(0, 150),
                    ui::Label("short", 40).With<ContentSizeFitter>().BindObject(label),
                }),
            ui::Panel("Other").Size(300, 300).Pos(0, -600).BindObject(other).Children({
                ui::Image("Filler").Stretch(10).BindObject(filler),
            }),
        })
        .Build();
    // The fitters on the list and on the label change sizes during layout, so the tree gets two
    // frames to come to rest before the count is taken as a baseline.
    Frames(2);
    // Each active row starts where the one above ended, and the list holds them all.
    auto expectStacked = [&](const char* when) {
        float top = RectTransform::Of(*list)->CanvasRect().y +
                    RectTransform::Of(*list)->CanvasRect().height;
        float total = 0;
        int shown = 0;
        for (Transform* t : list->transform().children()) {
            // A hidden row takes neither height nor gap, so it must not move top or raise the
            // count.
            if (!t->gameObject().activeSelf()) continue;
            Rect r = RectTransform::Of(t->gameObject())->CanvasRect();
            EXPECT_FLOAT_EQ(r.y + r.height, top) << when;
            top = r.y - 10;
            total += r.height;
            ++shown;
        }
        EXPECT_FLOAT_EQ(RectTransform::Of(*list)->size().y,
                        total + 10.0f * static_cast<float>(shown - 1))
            << when;
    };
    expectStacked("built");

    const int settled = group->arranged;
    Frames(5);
    EXPECT_EQ(group->arranged, settled) << "nothing changed, nothing laid out";
    // Other is a sibling of the list, so its new size must not reach the list. Its own child does
    // follow: 500 less 10 on each side is 480.
    RectTransform::Of(*other)->SetSizeDelta({500, 300});
    Frames(1);
    EXPECT_EQ(group->arranged, settled) << "a change elsewhere leaves the list alone";
    EXPECT_FLOAT_EQ(RectTransform::Of(*filler)->CanvasRect().width, 480) << "but follows there";

    Text& text = label->GetComponent<TextGraphic>()->text();
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The changes pile up on the same tree in this order, so each one starts from the result of
    // the last: the hidden row stays hidden and the added row stays in.
    const Case cases[] = {
        {"a row resized",
         [&] {
             RectTransform::Of(list->transform().GetChild(0)->gameObject())->SetSizeDelta({0, 220});
         }},
        {"a row hidden", [&] { list->transform().GetChild(1)->gameObject().SetActive(false); }},
        {"a row added", [&] { ui::Image("Row").Size(0, 60).Build(&list->transform()); }},
        {"a text grown to two lines", [&] { text.text = "short\nand longer"; }},
        {"the window resized",
         [&] {
             // The canvas grows from 1080 to 1316.25 units wide while the list keeps its 800, yet
             // a new window still has to bring a new pass.
             ui().SetScreenSize({1080, 1920});
         }},
    };
    for (const Case& c : cases) {
        const int before = group->arranged;
        c.apply();
        Frames(1);
        // Greater, not exactly one more: a change may need several passes, as long as the count
        // then stops.
        EXPECT_GT(group->arranged, before) << c.change;
        expectStacked(c.change);
        const int after = group->arranged;
        // Two quiet frames show that the pass did not mark the list as changed again, which would
        // lay it out on each frame from then on.
        Frames(2);
        EXPECT_EQ(group->arranged, after) << c.change << ": settled again";
    }
}

}  // namespace
}  // namespace kolvant
