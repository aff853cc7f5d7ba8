// Sign-in: the automatic guest sign-in, e-mail sign-in and registration from the login screen,
// and credentials from outside account providers. Each flow that succeeds makes sure the
// account has a record in the database, reads it once more and loads the game scene.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "player/player_links.h"
#include "services/auth.h"
#include "services/database.h"

namespace kolvant {

class InputField;
class Animator;

class LoginManager : public Behaviour {
public:
    // Set in the scene.
    Ref<InputField> emailField;
    Ref<InputField> passField;
    /// States "FirstPanel" and "SecondPanel".
    Ref<Animator> loginAnimator;
    Ref<GameObject> FirstPanel;
    Ref<GameObject> SecondPanel;
    /// The start-up screen's login form, when there is one: the scene builds it hidden and the
    /// guest sign-in shows it only when it fails, so the form never flashes on the way in.
    Ref<GameObject> loginForm;

    /// Taken once the services are usable.
    AuthService* auth = nullptr;
    /// Base data of the last successful guest sign-in.
    std::string userId;
    std::string userName;
    std::string provider;

    void CheckServiceDependencies();
    void AnonymousGuestLogin();
    /// The guest sign-in; every failure is logged, none leaves it.
    Routine AnonymousLoginBtn();
    void Login_Register(bool firstPanel);
    void RegisterEmail();
    void LoginEmail();
    Routine Register(std::string _email, std::string _password);
    Routine Login(std::string _email, std::string _password);
    void ThirdPartyLogin(const std::string& accessToken, const std::string& providerType);

    void FirstTimeSaveUserData(const DataSnapshot& snapshot);
    void ReadFirstTimeSaveData(bool value);
    void UserDataSaveCompleted(const DataSnapshot& snapshot);
    void UpdateUserBaseData(const std::string& id, const std::string& name,
                            const std::string& providerName);
    static std::string GenerateRandomUserName();

    /// The offered login form is being used: a field has the keyboard, a sign-in the player
    /// started is under way or its error is on show. The start-up then holds the game scene
    /// back, which would take the form from under the player.
    static bool FormInUse();

    /// The texts the e-mail flows show for the service's error codes.
    static std::string SignInMessage(int code);
    static std::string RegisterMessage(int code);

protected:
    void Awake() override;

private:
    /// The guest sign-in stopped short: the player may sign in another way.
    void OfferLoginForm();
    /// Checks the signed-in account's record; a first record carries `id` and `name`.
    void CheckAccountRecord(const std::string& id, const std::string& name);
    void FirstTimeSaveUserData(const DataSnapshot& snapshot, const std::string& id,
                               const std::string& name);
    /// The name a first record of a non-guest account carries: the current player's.
    std::string CurrentPlayerName() const;
    static int BaseErrorCode(const ServiceError& error);

    /// Sign-ins the player started that have not ended, and whether the last one ended on an
    /// error notice.
    int playerFlows_ = 0;
    bool playerFlowFailed_ = false;
    double lastUsed_ = -1e9;
    struct PlayerFlow {
        explicit PlayerFlow(LoginManager& login) : login_(&login) {
            ++login.playerFlows_;
            login.playerFlowFailed_ = false;
        }
        ~PlayerFlow() {
            if (!login_) return;
            --login_->playerFlows_;
            login_->playerFlowFailed_ = NoticeBox::Current() && NoticeBox::Current()->ShowsError();
        }
        PlayerFlow(const PlayerFlow&) = delete;
        PlayerFlow& operator=(const PlayerFlow&) = delete;
        Ref<LoginManager> login_;
    };
    /// The login form offered at start-up, while its scene lasts.
    inline static Ref<LoginManager> offered_;
};

}  // namespace kolvant
