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
#include "player/db_manager.h"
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

// What the parts of the game scene hand each other while it is built.
struct GameSceneParts {
    PlayArea area;
    RunFeedback feedback;
    // The menu's leaderboard button and the pause button are built before the settings and the
    // pause panel exist; they reach them through these. They cannot be links set afterwards:
    // the menu takes its actions as it is built, and the settings and the pause panel are built
    // onto the menu's canvas, so after it.
    std::shared_ptr<Ref<Settings>> settingsRef = std::make_shared<Ref<Settings>>();
    std::shared_ptr<Ref<InGameSetting>> pauseRef = std::make_shared<Ref<InGameSetting>>();
    GameScreens screens;
    ProfileScreen profile;
    LeaderboardScreen leaderboard;
    PanelSlide* leaderboardSlide = nullptr;
    SettingsInGame inGame;
    GameManager* manager = nullptr;
    Fireworks* fireworks = nullptr;
    WatchAd* offer = nullptr;
    RunRecorder* recorder = nullptr;
    PausePanels pause;
};

// The run: the play area and its feedback.
void BuildRun(GameSceneParts& g) {
    g.area = BuildPlayArea();
    PlayArea& area = g.area;
    area.gameplay->platformTemplate = RowWithEffects();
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
    g.feedback = BuildRunFeedback(anchors);
}

// The screens on one canvas with the panel manager.
void BuildScreens(GameSceneParts& g) {
    Ref<Gameplay> director(g.area.gameplay);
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
    // The settings open the boards and load their rankings.
    actions.openLeaderboard = [settingsRef = g.settingsRef] {
        if (*settingsRef) (*settingsRef)->OpenLeaderboardPanel(true);
    };
    g.screens = BuildGameScreens(actions, [pauseRef = g.pauseRef] {
        if (*pauseRef) (*pauseRef)->PanelStatus(0);
    });
    // Showing the menu puts the run director's cameras back at the start.
    g.screens.manager->cameraReset = g.area.gameplay;
}

void BuildProfile(GameSceneParts& g) {
    const MainMenuScreen& menu = g.screens.menu;
    ProfileMenuViews views;
    views.MenuProfilePic = menu.MenuProfilePic;
    views.MenuButtonProfilePic = menu.MenuButtonProfilePic;
    views.NormalScoreMM = menu.NormalScoreMM;
    views.ColorScoreMM = menu.ColorScoreMM;
    views.MenuMoney = menu.MenuMoney;
    ProfileScreen& profile = g.profile;
    profile = BuildProfileScreen(g.screens.canvas->transform(), views);
    if (profile.dialog) profile.profile->ProfilePanelPopup = &AddPopUp(*profile.dialog);
    if (profile.pickerDialog)
        profile.profile->AvatarSelectionPopup = &AddPopUp(*profile.pickerDialog);
    g.screens.manager->PlaceScreen(1, *profile.root);
}

void BuildLeaderboard(GameSceneParts& g) {
    LeaderboardScreen& leaderboard = g.leaderboard;
    leaderboard = BuildLeaderboardScreen(g.screens.canvas->transform(), g.profile.profile);
    auto& slide = leaderboard.root->AddComponent<PanelSlide>();
    g.leaderboardSlide = &slide;
    if (leaderboard.backButton) {
        Ref<PanelSlide> slideRef(&slide);
        leaderboard.backButton->onClick += [slideRef] {
            if (slideRef) slideRef->BackButton();
        };
    }
    g.screens.manager->PlaceScreen(3, *leaderboard.root);
}

// The settings dialog with its pages, the graphics quality and the rating prompt.
void BuildSettings(GameSceneParts& g) {
    QualitySetting& quality = WireQuality(g.area);
    // The account page's Google sign-in hands its token to the page's own sign-in flows.
    GameObject& googleObject = GameObject::Create("GoogleSignIn");
    GoogleManager& google = googleObject.AddComponent<GoogleManager>();
    SettingsScreenLinks settingsLinks;
    settingsLinks.leaderboardPanel = g.leaderboard.root;
    settingsLinks.leaderboardSlider = g.leaderboardSlide;
    settingsLinks.quality = &quality;
    settingsLinks.google = &google;
    // The dialog takes the settings slot, the rating prompt goes to the director and the menu.
    RisingWall* lava = g.feedback.lava;
    g.inGame =
        BuildSettingsForGame(g.screens.canvas->transform(), *g.screens.manager, g.area.gameplay,
                             settingsLinks, lava ? lava->lavaAudioSource.get() : nullptr);
    SettingsScreen& settings = g.inGame.settings;
    *g.settingsRef = settings.settings;
    if (settings.accountPage) google.thirdPartyLogin = settings.accountPage->login;
    if (settings.settings) settings.settings->leaderboardManager = g.leaderboard.manager;
}

// The HUD drives the run's labels; the menu shows the player's card.
void BuildHud(GameSceneParts& g) {
    Gameplay& gameplay = *g.area.gameplay;
    GameScreens& screens = g.screens;
    Counting& score = WireHud(screens.hud, g.feedback.trail);
    gameplay.scoreDisplay = &score;
    BuildHints(screens.hud.top->transform(), *g.area.brick);
    if (screens.menu.logo) gameplay.gameName = screens.menu.logo;
    auto& card = screens.menu.root->AddComponent<MenuPlayerCard>();
    card.playerName = screens.menu.playerName;
    card.money = screens.menu.MenuMoney;
}

// The game manager and what it reaches.
void BuildGameManager(GameSceneParts& g) {
    GameObject& managerObject = GameObject::Create("GameManager");
    GameManager& manager = managerObject.AddComponent<GameManager>();
    g.manager = &manager;
    manager.userProfile = g.profile.profile;
    if (DBManager* record = DBManager::Instance()) record->profilePanel = g.profile.profile;
    manager.leaderboardManager = g.leaderboard.manager;
    manager.VersionCanvas = g.screens.update.root;
    for (const SpritePtr& icon : GenerateRankIcons()) manager.RankIcons.push_back(icon);
    Camera* camera = g.area.camera;
    g.fireworks = &BuildFireworks(camera ? &camera->transform() : nullptr);
    manager.fireWorks = &g.fireworks->gameObject();
    if (g.screens.quit.warning) g.screens.quit.warning->gameManager = &manager;
    if (g.inGame.settings.warning) g.inGame.settings.warning->gameManager = &manager;
}

// Adverts and the revive offer; every run's end passes the recorder.
void BuildAds(GameSceneParts& g) {
    Gameplay& gameplay = *g.area.gameplay;
    GameObject& adsObject = GameObject::Create("AdsManager");
    AdsManager& ads = adsObject.AddComponent<AdsManager>();
    WatchAd& offer = BuildRevivePanel(g.screens.canvas->transform());
    g.offer = &offer;
    offer.gameplay = &gameplay;
    offer.adsManager = &ads;
    BuildHouseAdCard();
    GameObject& recorderObject = GameObject::Create("RunRecorder");
    RunRecorder& recorder = recorderObject.AddComponent<RunRecorder>();
    g.recorder = &recorder;
    recorder.offer = &offer;
    gameplay.adPanel = &recorder;
    gameplay.endPanel = &recorder;
}

// The pause panel, the resume countdown and the results.
void BuildInRunPanels(GameSceneParts& g) {
    Gameplay& gameplay = *g.area.gameplay;
    const SettingsScreen& settings = g.inGame.settings;
    PausePanelsSetup pauseSetup;
    pauseSetup.brick = g.area.brick;
    pauseSetup.shield = g.feedback.shield;
    pauseSetup.lava = g.feedback.lava;
    pauseSetup.fireworks = g.fireworks;
    pauseSetup.hud = &g.screens.hud.top->transform();
    if (settings.settings) {
        pauseSetup.musicIcons = settings.settings->MusicIcons;
        pauseSetup.soundIcons = settings.settings->SoundIcons;
        pauseSetup.vibrationIcons = settings.settings->vibrationIconSprites;
    }
    g.pause = BuildPausePanels(g.screens.canvas->transform(), pauseSetup);
    PausePanels& pause = g.pause;
    // The dialogs scale in and out with the screens' pop-up animation.
    if (pause.settings && pause.pauseDialog)
        pause.settings->popupPanel = &AddPopUp(*pause.pauseDialog);
    if (pause.end && pause.endDialog) pause.end->popup = &AddPopUp(*pause.endDialog);
    if (pause.timer && pause.timerText) {
        auto& animate = pause.timerText->gameObject().AddComponent<TextAnimate>();
        animate.animatedText = pause.timerText;
        pause.timer->timerText = &animate;
    }
    if (pause.settings) pause.settings->gameManager = g.manager;
    if (pause.settings) {
        *g.pauseRef = pause.settings;
        pause.settings->watchAdPanel = g.offer;
        g.screens.manager->ExitPanel = pause.settings;
    }
    if (pause.end) {
        pause.end->gameplay = &gameplay;
        if (g.screens.menu.logo) pause.end->gameName = g.screens.menu.logo;
        g.recorder->results = pause.end;
    }
    if (pause.timer) gameplay.timerPanel = pause.timer;
}

// The bot plays from the menu; the session starts the next run, after the results.
void BuildAutoplay(const GameSceneParts& g, GameMode mode) {
    GameObject& botObject = GameObject::Create("Autoplay");
    auto& bot = botObject.AddComponent<AutoplayBot>();
    bot.brick = g.area.brick;
    bot.mode = mode;
    bot.restartDelay = 0;
    auto& session = botObject.AddComponent<AutoplaySession>();
    session.recorder = g.recorder;
    session.reviveOffer = g.offer;
    session.mode = mode;
    session.endPanel = g.pause.end;
}

}  // namespace

void BuildGameScene(const SceneOptions& options) {
    Engine::BuildScope scope;
    GameSceneParts g;
    BuildRun(g);
    BuildScreens(g);
    BuildProfile(g);
    BuildLeaderboard(g);
    AddParallax(g.area.background);
    BuildSettings(g);
    BuildHud(g);
    BuildGameManager(g);
    BuildAds(g);
    BuildInRunPanels(g);
    WireBackKey(g.profile, g.leaderboard, g.inGame, g.pause, *g.offer);
    // Dialogs draw above every screen.
    for (GameObject* dialog : {g.inGame.rate.root, g.screens.quit.root, g.screens.update.root})
        if (dialog) dialog->transform().SetAsLastSibling();
    if (options.autoplay) BuildAutoplay(g, options.autoplayMode);
}

}  // namespace kolvant
