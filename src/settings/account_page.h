// The account page of the settings: the login screen's e-mail and Google sign-in, reachable
// from the game after the automatic guest sign-in, and a line saying who is signed in.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "player/login_manager.h"

namespace kolvant {

class AuthService;
class GameObject;
class PanelPopUp;
class Text;

/// The sign-in flows without the guest sign-in of start-up: in the game the player already
/// plays as someone, and a second guest sign-in would replace an e-mail session.
class AccountLogin : public LoginManager {
protected:
    void Awake() override;
};

class AccountPage : public Behaviour {
public:
    Ref<AccountLogin> login;
    /// "Playing as a guest" or "Signed in: " and the account.
    Ref<Text> accountText;
    Ref<PanelPopUp> popup;
    /// How long a finished sign-in may take to have its record before the page stops waiting.
    float recordWaitSeconds = 6.0f;

    static std::string AccountLine(const AuthService* auth);

    void OpenPage(bool status);
    void ShowAccount();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnAuthChanged();
    /// Closes the busy notice once the new account's record exists.
    Routine FinishSignIn(std::string uid);

    AuthService* auth_ = nullptr;
    EventHandle authHandle_ = 0;
    std::string shownUid_;
    RoutineHandle finish_;
};

}  // namespace kolvant
