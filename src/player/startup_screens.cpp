/*
 * Builds the start-up and login screens as UI trees and keeps the loading line moving while the
 * loader works. Each builder collects widget pointers through Bind and hands them on in its Then
 * step, to StartupStatus in one case and to the login manager in the other. StartupStatus animates
 * the dots each frame until a failure, either found already stored in the loader or reported by
 * its event, swaps the line for the stop panel. The login buttons test their references to the
 * managers on every click.
 */
#include "player/startup_screens.h"

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_builder.h"
#include "player/game_loader.h"
#include "player/google_manager.h"
#include "player/login_manager.h"

namespace kolvant {

using ui::Theme;

void StartupStatus::OnEnable() {
    if (!loader) return;
    // The failure may have been raised before this component was enabled, when nobody here was
    // listening, so the loader's stored flag is read first. No subscription is made in that case.
    if (loader->startupFailed) {
        ShowFailure(loader->startupFailure);
        return;
    }
    failedHandle_ =
        loader->StartupFailed.Add([this](const std::string& r) { ShowFailure(r); }, this);
}

// Each OnEnable adds a new subscription, so the old one has to go here; otherwise a component
// enabled twice would handle one failure twice.
void StartupStatus::OnDisable() {
    if (loader) loader->StartupFailed.Remove(failedHandle_);
    failedHandle_ = 0;
}

void StartupStatus::Update() {
    if (failed_ || !statusText) return;
    // Unscaled: the line keeps moving whatever the clock of the game does.
    elapsed_ += Engine::Current().clock().unscaledDeltaTime;
    // Two steps a second through 0 to 3 dots: at 1.6 s the product 3.2 truncates to 3 and shows
    // "Loading...", and at 2 s 4 % 4 starts again with none.
    const int dots = static_cast<int>(elapsed_ * 2.0f) % 4;
    statusText->SetText("Loading" + std::string(static_cast<size_t>(dots), '.'));
}

void StartupStatus::ShowFailure(const std::string& reason) {
    // Stops Update from animating the line. Nothing sets it back, so a failure is final for this
    // component.
    failed_ = true;
    if (statusText) statusText->gameObject().SetActive(false);
    if (failureText) failureText->SetText("The game cannot start.\n" + reason);
    if (failurePanel) failurePanel->SetActive(true);
}

StartupScreen BuildStartupScreen(GameLoader& loader) {
    StartupScreen s;
    Text* status = nullptr;
    Text* failureText = nullptr;
    GameObject* failure = nullptr;
    s.root = &ui::Canvas("StartupCanvas")
                  .With<StartupStatus>()
                  .Bind(s.status)
                  .Children({
                      ui::Label("KOLVANT", Theme::titleSize).Anchor({0.5f, 0.62f}).Size(1000, 160),
                      ui::Label("Loading", Theme::labelSize, Theme::textDim)
                          .Anchor({0.5f, 0.5f})
                          .Size(900, 80)
                          .Bind(status),
                      ui::Panel("StartupStopped")
                          .Anchor({0.5f, 0.42f})
                          .Size(940, 620)
                          .Active(false)
                          .BindObject(failure)
                          .Children({
                              ui::Label("", Theme::labelSize)
                                  .Anchor({0.5f, 1})
                                  .Pos(0, -190)
                                  .Size(860, 300)
                                  .Bind(failureText),
                              ui::Button("QUIT", Theme::track)
                                  .Anchor({0.5f, 0})
                                  .Pos(0, 120)
                                  .Size(420, Theme::buttonHeight)
                                  .Bind(s.quitButton)
                                  .OnClick([] { Application::Quit(); }),
                          }),
                  })
                  .Then([&](GameObject&) {
                      // Wired before the tree wakes, so OnEnable finds the loader.
                      s.status->loader = &loader;
                      // The callback captures these locals by reference, which holds because Build
                      // ends before they go out of scope. The component keeps its own references
                      // from here on.
                      s.status->statusText = status;
                      s.status->failurePanel = failure;
                      s.status->failureText = failureText;
                  })
                  .Build();
    return s;
}

LoginScreen BuildLoginScreen(Transform& canvas, LoginManager& login, GoogleManager* google) {
    LoginScreen s;
    // The click handlers outlive this call, so they capture these Refs by value and not the
    // parameters. googleRef is empty when no manager was given.
    Ref<LoginManager> loginRef(&login);
    Ref<GoogleManager> googleRef(google);
    // y is measured from the panel's top edge, hence negative; the rows at -440, -610 and -780 lie
    // 170 apart, below the two input fields. Both panels use the same rows, so they must not be
    // active together, and the second one starts inactive.
    auto button = [](const char* label, Color color, float y) {
        return ui::Button(label, color).Anchor({0.5f, 1}).Pos(0, y).Size(760, Theme::buttonHeight);
    };
    auto field = [](const char* placeholder, float y) {
        return ui::InputField(placeholder).Anchor({0.5f, 1}).Pos(0, y).Size(760, 130);
    };
    // Low enough that the loading line above it shows whole, descenders included.
    s.root = &ui::Panel("Login")
                  .Anchor({0.5f, 0.27f})
                  .Size(900, 900)
                  .Children({
                      field("E-mail", -110).Bind(s.emailField),
                      field("Password", -270)
                          .With<InputField>([](InputField& f) {
                              f.contentType = InputField::ContentType::Password;
                          })
                          .Bind(s.passField),
                      ui::Empty("FirstPanel")
                          .Stretch()
                          .BindObject(s.FirstPanel)
                          .Children({
                              button("SIGN IN", Theme::accent, -440)
                                  .Bind(s.signInButton)
                                  .OnClick([loginRef] {
                                      if (loginRef) loginRef->LoginEmail();
                                  }),
                              button("GOOGLE", Theme::accentColorMode, -610)
                                  .Bind(s.googleButton)
                                  .OnClick([googleRef] {
                                      if (googleRef) googleRef->OnSignIn();
                                  }),
                              button("CREATE ACCOUNT", Theme::track, -780)
                                  .Bind(s.toRegisterButton)
                                  .OnClick([loginRef] {
                                      if (loginRef) loginRef->Login_Register(true);
                                  }),
                          }),
                      ui::Empty("SecondPanel")
                          .Stretch()
                          .Active(false)
                          .BindObject(s.SecondPanel)
                          .Children({
                              button("REGISTER", Theme::accent, -440)
                                  .Bind(s.registerButton)
                                  .OnClick([loginRef] {
                                      if (loginRef) loginRef->RegisterEmail();
                                  }),
                              button("I HAVE AN ACCOUNT", Theme::track, -610)
                                  .Bind(s.toSignInButton)
                                  .OnClick([loginRef] {
                                      if (loginRef) loginRef->Login_Register(false);
                                  }),
                          }),
                  })
                  .Then([&](GameObject&) {
                      // Overwrites whatever the manager held before: after a second build it
                      // refers to the widgets of the newest screen.
                      login.emailField = s.emailField;
                      login.passField = s.passField;
                      login.FirstPanel = s.FirstPanel;
                      login.SecondPanel = s.SecondPanel;
                  })
                  .Build(&canvas);
    // Hidden rather than left out of the tree, so googleButton in the returned struct stays a
    // usable pointer for the caller.
    if (!google && s.googleButton) s.googleButton->gameObject().SetActive(false);
    return s;
}

}  // namespace kolvant
