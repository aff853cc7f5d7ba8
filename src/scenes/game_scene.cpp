// The game scene: the play area with the run's feedback, every screen on one canvas with the
// panel manager, the game manager, the adverts and the revive offer, the graphics quality, and
// the references between them.
#include <memory>

#include "ads/ads_manager.h"
#include "ads/ads_screens.h"
#include "ads/watch_ad.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "feedback/color_border.h"
#include "feedback/counting.h"
#include "feedback/end_panel.h"
#include "feedback/feedback_links.h"
#include "feedback/fireworks.h"
#include "feedback/in_game_setting.h"
#include "feedback/kolvanter.h"
#include "feedback/parallax_controller.h"
#include "feedback/particle_controller.h"
#include "feedback/pause_screens.h"
#include "feedback/resume_timer.h"
#include "feedback/rising_wall.h"
#include "feedback/run_feedback_scene.h"
#include "feedback/trail_multiplier.h"
#include "player/game_manager.h"
#include "player/google_manager.h"
#include "run/autoplay_bot.h"
#include "run/brick_controller.h"
#include "run/camera_rig.h"
#include "run/gameplay.h"
#include "run/platform.h"
#include "run/platform_manager.h"
#include "run/play_area.h"
#include "run/walls.h"
#include "scenes/autoplay_session.h"
#include "scenes/menu_player_card.h"
#include "scenes/run_recorder.h"
#include "scenes/scenes.h"
#include "settings/account_page.h"
#include "settings/quality_setting.h"
#include "settings/rate_us.h"
#include "settings/settings.h"
#include "settings/settings_screens.h"
#include "social/avatar_art.h"
#include "social/daily_board.h"
#include "social/leaderboard_manager.h"
#include "social/social_screens.h"
#include "social/user_profile.h"
#include "ui/back_key_close.h"
#include "ui/game_screens.h"
#include "ui/panel_manager.h"
#include "ui/panel_pop_up.h"
#include "ui/panel_slide.h"
#include "ui/screen_callbacks.h"
#include "ui/text_animate.h"
#include "ui/warning.h"

namespace kolvant {

namespace {

constexpr float kScoreFontSize = 150;
// Texture offset per unit the view climbs: on the 26-unit backdrop the stars pass at about a
// quarter of the rows' pace, so they read as far away.
constexpr float kBackdropScroll = 0.01f;
// The parallax lowers the texture's offset as the view climbs; flipped, that carries the stars
// down the screen with the rows, as far things go by. The star field is the same either way up.
constexpr Vector2 kBackdropTextureScale{1, -1};

Walls* FindWall(const PlayArea& area, WallType type) {
    for (Walls* wall : area.walls)
        if (wall && wall->type == type) return wall;
    return nullptr;
}

PanelPopUp& AddPopUp(GameObject& dialog) {
    auto& popUp = dialog.AddComponent<PanelPopUp>();
    popUp.OriginalScale = {0, 0, 1};
    popUp.NewScale = {1, 1, 1};
    return popUp;
}

// The row template with the effects of the layer above the run: dust from the side pieces'
// inner ends and the glowing border of the colour wall.
Prefab<PlatformManager> RowWithEffects() {
    constexpr float kPieceLength = 20;
    const Vector2 kColorWallSize{30, 1.2f};
    Prefab<PlatformManager> plain = RowPrefab();
    return Prefab<PlatformManager>([plain, kColorWallSize](Transform* parent) -> PlatformManager& {
        PlatformManager& row = *plain.Instantiate(parent);
        for (Platform* piece : {row.LeftWall.get(), row.RightWall.get()}) {
            if (!piece) continue;
            ParticleController& dust = AddDust(piece->gameObject());
            // A side piece pivots at its outer end; the dust belongs where it meets the gap.
            const float inward =
                piece->directionType == Direction::RightObject ? -kPieceLength : kPieceLength;
            if (dust.particles) dust.particles->transform().SetLocalPosition({inward, 0, 0});
        }
        if (Platform* wall = row.ColorWall.get())
            wall->colorBorder = &AddColorBorder(wall->gameObject(), kColorWallSize);
        return row;
    });
}

// The hints over a run that waits for its first tap, one per mode.
void BuildHints(Transform& hud, BrickController& brick) {
    GameObject* tips = nullptr;
    GameObject* normal = nullptr;
    GameObject* color = nullptr;
    ui::Empty("Tips")
        .Stretch()
        .BindObject(tips)
        .Children({
            ui::Label("Tap left or right to jump through the gaps", ui::Theme::labelSize,
                      ui::Theme::textDim)
                .Anchor({0.5f, 0.3f})
                .Size(1000, 80)
                .BindObject(normal),
            ui::Empty("ColorHints")
                .Stretch()
                .BindObject(color)
                .Children({
                    ui::Label("Tap left or right to jump", ui::Theme::labelSize, ui::Theme::textDim)
                        .Anchor({0.5f, 0.3f})
                        .Pos(0, 40)
                        .Size(1000, 80),
                    ui::Label("Take the orb of the next wall's colour", ui::Theme::labelSize,
                              ui::Theme::accentColorMode)
                        .Anchor({0.5f, 0.3f})
                        .Pos(0, -40)
                        .Size(1000, 80),
                }),
        })
        .Build(&hud);
    brick.Tips = {tips};
    brick.NormalHTP = normal;
    brick.ColorHTP = color;
}

// The in-run panels' dialogs scale in and out with the screens' pop-up animation.
void BindPopUp(FeedbackCallbacks* callbacks, GameObject* dialog) {
    if (!callbacks || !dialog) return;
    Ref<PanelPopUp> popUp(&AddPopUp(*dialog));
    callbacks->popUp = [popUp](std::function<void(bool)> done) {
        if (popUp)
            popUp->PopUp(std::move(done));
        else if (done)
            done(true);
    };
    callbacks->disable = [popUp](std::function<void(bool)> done) {
        if (popUp)
            popUp->Disable(std::move(done));
        else if (done)
            done(false);
    };
}

// The HUD's labels become the run's score label and the multiplier's label.
Counting& WireHud(const GameHud& hud, TrailMultiplier* trail) {
    auto& counting = hud.scoreLabel->gameObject().AddComponent<Counting>();
    counting.Text = hud.scoreLabel;
    counting.originalFontSize = kScoreFontSize;
    if (trail && hud.bottomCount) {
        if (Transform* label = hud.bottomCount->transform().parent())
            trail->scaler = &RectTransform::Ensure(label->gameObject());
        trail->bottomCount = hud.bottomCount;
        trail->TopCount = hud.TopCount;
        trail->Mask = hud.Mask;
        trail->_maskHeight = hud.maskHeight;
    }
    return counting;
}

// Replaces the stand-in screen at `index` of the panel list with `screen`.
void PlaceScreen(PanelManager& manager, size_t index, GameObject& screen) {
    if (index >= manager._panels.size()) return;
    if (GameObject* standIn = manager._panels[index].get(); standIn && standIn != &screen)
        Object::Destroy(*standIn);
    screen.SetActive(false);
    manager._panels[index] = &screen;
}

QualitySetting& WireQuality(const PlayArea& area) {
    GameObject& object = GameObject::Create("QualitySetting");
    auto& quality = object.AddComponent<QualitySetting>();
    for (Light2D* light : area.lights) quality.sceneLights.emplace_back(light);
    quality.Background = area.background;
    quality.postProcessingVolume = area.volume;
    if (area.background && area.background->sharedMaterial()) {
        quality.litBG = area.background->sharedMaterial();
        auto unlit = quality.litBG->Clone("backdrop unlit");
        unlit->lit = false;
        quality.UnlitBG = unlit;
    }
    return quality;
}

// The backdrop's stars scroll as the view climbs. The graphics level swaps the backdrop's
// material, and the parallax follows whichever one is drawn. Call before the level's lit and
// unlit materials are taken from the backdrop, so both share its texture's flip.
void AddParallax(SpriteRenderer* background) {
    if (!background) return;
    if (const MaterialPtr& material = background->sharedMaterial())
        material->SetTextureScale("_MainTex", kBackdropTextureScale);
    auto& parallax = background->gameObject().AddComponent<ParallaxController>();
    parallax.moveSpeed = kBackdropScroll;
}

// The back key closes whichever of these is on top, as its own close button would. The menu and
// a run in play keep the key's meaning there: the quit dialog and the pause.
void WireBackKey(const ProfileScreen& profile, const LeaderboardScreen& leaderboard,
                 const SettingsInGame& inGame, const PausePanels& pause, WatchAd& offer) {
    if (profile.root) CloseOnBack(*profile.root, profile.closeButton);
    if (UserProfile* user = profile.profile; user && user->profilePicPanel) {
        Ref<UserProfile> ref(user);
        CloseOnBack(*user->profilePicPanel, [ref] {
            if (ref) ref->OnDisableAvatarSelectionPanel();
        });
    }
    if (leaderboard.root) CloseOnBack(*leaderboard.root, leaderboard.backButton);
    const SettingsScreen& settings = inGame.settings;
    if (settings.root) CloseOnBack(*settings.root, settings.closeButton);
    if (settings.about) CloseOnBack(*settings.about, settings.aboutClose);
    if (settings.credits) CloseOnBack(*settings.credits, settings.creditsClose);
    if (settings.account) CloseOnBack(*settings.account, settings.accountClose);
    if (settings.accessibility) CloseOnBack(*settings.accessibility, settings.accessibilityClose);
    if (settings.warning) CloseOnBack(settings.warning->gameObject(), settings.warningNo);
    if (inGame.rate.root) CloseOnBack(*inGame.rate.root, inGame.rate.laterButton);
    if (pause.settings) CloseOnBack(pause.settings->gameObject(), pause.resumeButton);
    if (pause.end) CloseOnBack(pause.end->gameObject(), pause.menuButton);
    Ref<WatchAd> offerRef(&offer);
    CloseOnBack(offer.gameObject(), [offerRef] {
        if (offerRef) offerRef->TimerFinished();
    });
}

}  // namespace

void BuildGameScene(const SceneOptions& options) {
    Engine::BuildScope scope;

    // The run.
    PlayArea area = BuildPlayArea();
    Gameplay& gameplay = *area.gameplay;
    gameplay.platformTemplate = RowWithEffects();
    Ref<Gameplay> director(&gameplay);
    RunFeedbackAnchors anchors;
    anchors.brick = area.brick;
    if (Walls* bottom = FindWall(area, WallType::Bottom)) {
        // The lava is drawn by the bottom wall's own sprite, sized by the wall.
        auto& lavaSprite = bottom->gameObject().AddComponent<SpriteRenderer>();
        lavaSprite.drawMode = SpriteDrawMode::Sliced;
        anchors.bottomWall = &bottom->gameObject();
    }
    anchors.virtualCamera = area.rig ? &area.rig->gameObject() : nullptr;
    anchors.postProcess = area.postProcess;
    RunFeedback feedback = BuildRunFeedback(anchors);

    // The screens. The settings exist only after the menu, so its leaderboard button reaches
    // them later; the settings open the boards and load their rankings.
    auto settingsRef = std::make_shared<Ref<Settings>>();
    auto pauseRef = std::make_shared<Ref<InGameSetting>>();
    MenuActions actions;
    // The mode buttons start a run only from the menu itself: pressed where a screen sliding or
    // popping over the menu leaves them uncovered, the run would play under that screen or be
    // sent back to the menu when the screen's closing ends.
    actions.setGameplayMode = [director](int mode) {
        const PanelManager* screens = PanelManager::Instance();
        if (screens && screens->selectedPanel != PanelTypes::Menu) return;
        if (director) director->SetGameplayMode(mode);
    };
    actions.startDaily = [director] {
        const PanelManager* screens = PanelManager::Instance();
        if (director && (!screens || screens->selectedPanel == PanelTypes::Menu))
            director->StartDaily();
    };
    if (director) director->submitDailyScore = SubmitDailyScore;
    actions.openLeaderboard = [settingsRef] {
        if (*settingsRef) (*settingsRef)->OpenLeaderboardPanel(true);
    };
    GameScreens screens = BuildGameScreens(actions, [pauseRef] {
        if (*pauseRef) (*pauseRef)->PanelStatus(0);
    });
    Transform& canvas = screens.canvas->transform();
    PanelManager& panels = *screens.manager;

    ProfileMenuViews views;
    views.MenuProfilePic = screens.menu.MenuProfilePic;
    views.MenuButtonProfilePic = screens.menu.MenuButtonProfilePic;
    views.NormalScoreMM = screens.menu.NormalScoreMM;
    views.ColorScoreMM = screens.menu.ColorScoreMM;
    views.MenuMoney = screens.menu.MenuMoney;
    ProfileScreen profile = BuildProfileScreen(canvas, views);
    if (profile.dialog) profile.profile->ProfilePanelPopup = &AddPopUp(*profile.dialog);
    if (profile.pickerDialog)
        profile.profile->AvatarSelectionPopup = &AddPopUp(*profile.pickerDialog);
    PlaceScreen(panels, 1, *profile.root);

    LeaderboardScreen leaderboard = BuildLeaderboardScreen(canvas, profile.profile);
    auto& slide = leaderboard.root->AddComponent<PanelSlide>();
    if (leaderboard.backButton) {
        Ref<PanelSlide> slideRef(&slide);
        leaderboard.backButton->onClick += [slideRef] {
            if (slideRef) slideRef->BackButton();
        };
    }
    PlaceScreen(panels, 3, *leaderboard.root);

    AddParallax(area.background);
    QualitySetting& quality = WireQuality(area);
    // The account page's Google sign-in hands its token to the page's own sign-in flows.
    GameObject& googleObject = GameObject::Create("GoogleSignIn");
    GoogleManager& google = googleObject.AddComponent<GoogleManager>();
    SettingsScreenLinks settingsLinks;
    settingsLinks.leaderboardPanel = leaderboard.root;
    settingsLinks.leaderboardSlider = &slide;
    settingsLinks.quality = &quality;
    settingsLinks.google = &google;
    // The dialog takes the settings slot, the rating prompt goes to the director and the menu.
    SettingsInGame inGame =
        BuildSettingsForGame(canvas, panels, &gameplay, settingsLinks,
                             feedback.lava ? feedback.lava->lavaAudioSource.get() : nullptr);
    SettingsScreen& settings = inGame.settings;
    RatePromptScreen& rate = inGame.rate;
    *settingsRef = settings.settings;
    if (settings.accountPage) google.thirdPartyLogin = settings.accountPage->login;
    if (settings.settings) settings.settings->leaderboardManager = leaderboard.manager;

    // The HUD drives the run's labels.
    Counting& score = WireHud(screens.hud, feedback.trail);
    gameplay.scoreDisplay = &score;
    BuildHints(screens.hud.top->transform(), *area.brick);
    if (screens.menu.logo) gameplay.gameName = screens.menu.logo;
    auto& card = screens.menu.root->AddComponent<MenuPlayerCard>();
    card.playerName = screens.menu.playerName;
    card.money = screens.menu.MenuMoney;

    // The game manager and what it reaches.
    GameObject& managerObject = GameObject::Create("GameManager");
    GameManager& manager = managerObject.AddComponent<GameManager>();
    manager.userProfile = profile.profile;
    manager.leaderboardManager = leaderboard.manager;
    manager.VersionCanvas = screens.update.root;
    for (const SpritePtr& icon : GenerateRankIcons()) manager.RankIcons.push_back(icon);
    Fireworks& fireworks = BuildFireworks(area.camera ? &area.camera->transform() : nullptr);
    manager.fireWorks = &fireworks.gameObject();
    auto& callbacks = managerObject.AddComponent<ScreenCallbacks>();
    Ref<GameManager> managerRef(&manager);
    callbacks.logOutUser = [managerRef](bool deleteAccount) {
        if (managerRef) managerRef->LogOutUser(deleteAccount);
    };
    if (screens.quit.warning) screens.quit.warning->gameManager = &callbacks;
    if (settings.warning) settings.warning->gameManager = &callbacks;

    // Adverts and the revive offer; every run's end passes the recorder.
    GameObject& adsObject = GameObject::Create("AdsManager");
    AdsManager& ads = adsObject.AddComponent<AdsManager>();
    WatchAd& offer = BuildRevivePanel(canvas);
    offer.gameplay = &gameplay;
    offer.adsManager = &ads;
    BuildHouseAdCard();
    GameObject& recorderObject = GameObject::Create("RunRecorder");
    RunRecorder& recorder = recorderObject.AddComponent<RunRecorder>();
    recorder.offer = &offer;
    gameplay.adPanel = &recorder;
    gameplay.endPanel = &recorder;

    // The pause panel, the resume countdown and the results.
    PausePanelsSetup pauseSetup;
    pauseSetup.brick = area.brick;
    pauseSetup.shield = feedback.shield;
    pauseSetup.lava = feedback.lava;
    pauseSetup.fireworks = &fireworks;
    pauseSetup.hud = &screens.hud.top->transform();
    if (settings.settings) {
        pauseSetup.musicIcons = settings.settings->MusicIcons;
        pauseSetup.soundIcons = settings.settings->SoundIcons;
        pauseSetup.vibrationIcons = settings.settings->vibrationIconSprites;
    }
    PausePanels pause = BuildPausePanels(canvas, pauseSetup);
    BindPopUp(pause.pausePopUp, pause.pauseDialog);
    BindPopUp(pause.endPopUp, pause.endDialog);
    if (pause.timerAnimation && pause.timerText) {
        auto& animate = pause.timerText->gameObject().AddComponent<TextAnimate>();
        animate.animatedText = pause.timerText;
        Ref<TextAnimate> animateRef(&animate);
        pause.timerAnimation->textAnimation = [animateRef](const std::string& value) {
            if (animateRef) animateRef->TextAnimation(value, 0);
        };
    }
    if (pause.vibration) {
        pause.vibration->setCanVibrate = [managerRef](bool on) {
            if (managerRef) managerRef->canVibrate = on;
        };
    }
    if (pause.settings) {
        *pauseRef = pause.settings;
        pause.settings->watchAdPanel = &offer;
        Ref<InGameSetting> pauseSettings(pause.settings);
        callbacks.panelStatus = [pauseSettings](int type) {
            if (pauseSettings) pauseSettings->PanelStatus(type);
        };
        panels.ExitPanel = &callbacks;
    }
    if (pause.end) {
        pause.end->gameplay = &gameplay;
        if (screens.menu.logo) pause.end->gameName = screens.menu.logo;
        recorder.results = pause.end;
    }
    if (pause.timer) gameplay.timerPanel = pause.timer;

    WireBackKey(profile, leaderboard, inGame, pause, offer);

    // Dialogs draw above every screen.
    for (GameObject* dialog : {rate.root, screens.quit.root, screens.update.root})
        if (dialog) dialog->transform().SetAsLastSibling();

    if (options.autoplay) {
        GameObject& botObject = GameObject::Create("Autoplay");
        auto& bot = botObject.AddComponent<AutoplayBot>();
        bot.brick = area.brick;
        bot.mode = options.autoplayMode;
        // The session starts the next run, after the results.
        bot.restartDelay = 0;
        auto& session = botObject.AddComponent<AutoplaySession>();
        session.recorder = &recorder;
        session.reviveOffer = &offer;
        session.mode = options.autoplayMode;
        session.endPanel = pause.end;
    }
}

}  // namespace kolvant
