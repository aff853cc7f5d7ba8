/*
 * Builds two interface trees in code, the revive offer and the house advert card, and returns the
 * component that drives each. Click handlers are written while the tree is still being described,
 * before that component can be reached, so each builder shares an empty Ref with them and fills it
 * after Build. Parts the component needs later are caught by Bind and BindObject and copied into
 * its fields at the end. Both start hidden, the offer at its root and the card one level below its
 * canvas, and nothing here shows them.
 */
#include "ads/ads_screens.h"

#include <memory>

#include "ads/house_ad_card.h"
#include "ads/watch_ad.h"
#include "engine/render/text.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_builder.h"
#include "run/palette.h"
#include "ui/back_key_close.h"
#include "ui/panel_pop_up.h"
#include "ui/text_animate.h"

namespace kolvant {

namespace {
// Partly transparent, so the run stays dimly visible behind the offer.
constexpr Color kBackdrop = Palette::backdrop.WithAlpha(0.8f);
// Shared by the track and the bar lying on it, so that a full bar covers the track exactly.
constexpr float kBarWidth = 700;
}  // namespace

// The returned component lives on the new object under `canvas`, so the reference is good only as
// long as that object is.
WatchAd& BuildRevivePanel(Transform& canvas) {
    // The buttons are built before the offer's references exist; they reach it through this.
    auto offer = std::make_shared<Ref<WatchAd>>();
    // These stay empty until the Bind calls in the tree below have filled them, so they are read
    // only after Build.
    Ref<PanelPopUp> popUp;
    Ref<TextAnimate> countDown;
    Ref<Image> bar;
    GameObject* timerPanel = nullptr;

    GameObject& root =
        ui::Empty("RevivePanel")
            .Stretch()
            .With<WatchAd>()
            .Children({
                // Keeps touches off the dead run beneath.
                ui::Image("Backdrop", kBackdrop).Stretch(),
                ui::Panel("Dialog")
                    .Size(900, 1150)
                    .With<PanelPopUp>([](PanelPopUp& p) {
                        // Starting from zero scale, the dialog has no visible size until the
                        // pop-up brings it to full scale.
                        p.OriginalScale = Vector3(0, 0, 0);
                        p.NewScale = Vector3(1, 1, 1);
                    })
                    .Bind(popUp)
                    .Children({
                        ui::Label("CONTINUE?", ui::Theme::titleSize).Size(820, 140).Pos(0, 420),
                        ui::Label("Watch an ad to keep your score", ui::Theme::labelSize,
                                  ui::Theme::textDim)
                            .Size(820, 70)
                            .Pos(0, 300),
                        ui::Empty("TimerPanel")
                            .Size(820, 360)
                            .Pos(0, 60)
                            .Active(false)
                            .BindObject(timerPanel)
                            .Children({
                                ui::Label("5", 180, ui::Theme::accent)
                                    .Size(400, 240)
                                    .Pos(0, 60)
                                    .With<TextAnimate>()
                                    .Bind(countDown),
                                ui::Image("BarTrack", ui::Theme::track, 18)
                                    .Size(kBarWidth, 36)
                                    .Pos(0, -120),
                                ui::Image("Bar", ui::Theme::accent, 18)
                                    .Size(kBarWidth, 36)
                                    .Pos(0, -120)
                                    .With<Image>([](Image& i) {
                                        // A filled image is cut off rather than resized: at half
                                        // fill the left 350 of the 700 units are drawn and the
                                        // track shows on the right. With another image type the
                                        // fill amount would not shorten the bar.
                                        i.type = ImageType::Filled;
                                        i.fillMethod = FillMethod::Horizontal;
                                        i.fillOrigin = FillOrigin::Left;
                                    })
                                    .Bind(bar),
                            }),
                        ui::Button("WATCH AD")
                            .Size(700, ui::Theme::buttonHeight)
                            .Pos(0, -260)
                            .OnClick([offer] {
                                // The outer pointer is always set, but the Ref inside is empty
                                // until the wiring after Build, so it is tested at each click.
                                if (*offer) (*offer)->WatchAdButton();
                            }),
                        ui::Button("NO THANKS", ui::Theme::track)
                            .Size(700, ui::Theme::buttonHeight)
                            .Pos(0, -440)
                            .OnClick([offer] {
                                // Declining has no handler of its own: it calls TimerFinished, so
                                // a change to that method also changes what this button does.
                                if (*offer) (*offer)->TimerFinished();
                            }),
                    }),
            })
            .Active(false)
            .Build(&canvas);

    // Dereferenced without a test because the root is built with this component; removing it from
    // the builder above would make this a null pointer.
    WatchAd& watch = *root.GetComponent<WatchAd>();
    *offer = &watch;
    // The root is still inactive here, so the references are in place before the offer can be
    // shown.
    watch.PanelPopUp = popUp;
    watch.TimerPanel = timerPanel;
    watch.TimerCountDown = countDown;
    watch.TimerBar = bar;
    return watch;
}

// The driving component sits on the canvas, which stays active, while the `card` child is what
// starts hidden. The component is therefore not switched off together with the thing it shows.
HouseAdCard& BuildHouseAdCard(Transform* parent) {
    auto view = std::make_shared<Ref<HouseAdCard>>();
    GameObject* card = nullptr;
    GameObject* closeButton = nullptr;
    Ref<Text> headline;
    Ref<Text> countdown;

    GameObject& root =
        ui::Canvas("HouseAdCanvas")
            .With<Canvas>([](Canvas& c) { c.sortingOrder = 1000; })
            .With<HouseAdCard>()
            .Children({
                ui::Button("")
                    .Stretch()
                    .Color(Palette::backdrop)
                    .Active(false)
                    .BindObject(card)
                    .OnClick([view] {
                        // The whole card is one stretched button, so a tap on the advert counts as
                        // a click on it, apart from taps that the close button on top takes for
                        // itself.
                        if (*view) (*view)->Click();
                    })
                    .Children({
                        ui::Label("AD", ui::Theme::labelSize, ui::Theme::textDim)
                            .Anchor({0, 1})
                            .Pos(120, -100)
                            .Size(160, 70),
                        ui::Panel("Poster", ui::Theme::accentColorMode)
                            .Size(820, 820)
                            .Pos(0, 320)
                            .Children({
                                ui::Label("KOLVANT", ui::Theme::titleSize, Palette::backdrop)
                                    .Size(760, 160),
                            }),
                        ui::Label("", ui::Theme::labelSize)
                            .Size(1000, 80)
                            .Pos(0, -220)
                            .Bind(headline),
                        ui::Label("", 120, ui::Theme::accent)
                            .Size(400, 180)
                            .Pos(0, -420)
                            .Bind(countdown),
                        ui::Button("CLOSE")
                            .Size(420, ui::Theme::buttonHeight)
                            .Anchor({1, 1})
                            .Pos(-270, -140)
                            .Active(false)
                            .BindObject(closeButton)
                            .OnClick([view] {
                                // The button starts inactive, so this route to Close opens only
                                // once something activates `closeButton`.
                                if (*view) (*view)->Close();
                            }),
                    }),
            })
            .Build(parent);

    HouseAdCard& house = *root.GetComponent<HouseAdCard>();
    *view = &house;
    // The component gets the objects themselves, not their names, so parts of the tree can be
    // renamed or moved without touching it as long as they stay bound.
    house.Card = card;
    house.Headline = headline;
    house.Countdown = countdown;
    house.CloseButton = closeButton;
    // The advert covers everything: the back key closes it once it may close, and never reaches
    // the offer or the run beneath.
    CloseOnBack(*card, [view] {
        // This reaches Close without going through the hidden button, so the rule about when the
        // card may close has to be kept inside Close itself.
        if (*view) (*view)->Close();
    });
    return house;
}

}  // namespace kolvant
