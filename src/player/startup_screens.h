// The start-up scene's own screens, built with the UI builder in the shared look: the title with
// its loading line (and the reason when start-up stops), and the two-panel login screen. The
// scene builder calls these and places them.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace kolvant {

class Button;
class GameLoader;
class GoogleManager;
class InputField;
class LoginManager;
class Text;

/// Animates the loading line while the loader works; shows why start-up stopped.
class StartupStatus : public Behaviour {
public:
    Ref<GameLoader> loader;
    Ref<Text> statusText;
    /// Shown when start-up stops: the reason and the quit button.
    Ref<GameObject> failurePanel;
    Ref<Text> failureText;

    void ShowFailure(const std::string& reason);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    EventHandle failedHandle_ = 0;
    float elapsed_ = 0;
    bool failed_ = false;
};

struct StartupScreen {
    GameObject* root = nullptr;
    StartupStatus* status = nullptr;
    Button* quitButton = nullptr;
};

struct LoginScreen {
    GameObject* root = nullptr;
    GameObject* FirstPanel = nullptr;
    GameObject* SecondPanel = nullptr;
    InputField* emailField = nullptr;
    InputField* passField = nullptr;
    Button* signInButton = nullptr;
    Button* googleButton = nullptr;
    Button* toRegisterButton = nullptr;
    Button* registerButton = nullptr;
    Button* toSignInButton = nullptr;
};

/// On a canvas of its own: the title, the loading line and the stop screen.
StartupScreen BuildStartupScreen(GameLoader& loader);
/// Under `canvas`: the shared e-mail and password fields, the sign-in panel (first) and the
/// registration panel (second), wired to `login` (and `google` when given).
LoginScreen BuildLoginScreen(Transform& canvas, LoginManager& login, GoogleManager* google);

}  // namespace kolvant
