// Google sign-in through the account-provider plug-in: obtains the ID token and hands it to
// the sign-in flows on the same object.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "services/account_sign_in.h"
#include "services/task.h"

namespace kolvant {

class LoginManager;

class GoogleManager : public Behaviour {
public:
    /// The game project's client id at the identity provider; from the settings.
    std::string webClientId;
    SignInConfiguration configuration;
    /// The flows on the same object unless the scene set others.
    Ref<LoginManager> thirdPartyLogin;

    void OnSignIn();
    void OnSignInSilently();
    void OnGamesSignIn();
    void OnSignOut();
    void OnDisconnect();
    void OnAuthenticationFinished(const Task<SignInUser>& task);

protected:
    void Awake() override;

private:
    AccountSignIn* Plugin() const;
    void Begin(bool silently, bool games);
    Routine ThirdPartyServiceLogin(std::string idToken);
};

}  // namespace kolvant
