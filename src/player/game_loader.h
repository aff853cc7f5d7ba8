// Start-up: waits for the services to be usable, switches analytics on, and builds the player's
// record (new or stored) for the local store, which then loads the game scene.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "player/player_data.h"
#include "services/services_app.h"

namespace kolvant {

class GameLoader : public Behaviour {
public:
    static constexpr int FirstLoadMoney = 500;
    static constexpr const char* DefaultUserIdPrefix = "Id_";
    static constexpr const char* DefaultUserNamePrefix = "Player_";
    /// Shown once at start-up when the player's record cannot be stored on this device.
    static constexpr const char* ProgressNotSavedText =
        "Your progress can't be saved on this device right now.";

    /// Raised when start-up stops because the services cannot be used, with a line for the
    /// player saying why; the start-up screen shows it with a quit button.
    Event<const std::string&> StartupFailed;
    /// True once the check answered and start-up stopped there.
    bool startupFailed = false;
    std::string startupFailure;

    void CheckServiceDependencies();
    void LoadGameScene();
    void InitializeNewUser();
    void LoadExistingUser();
    /// `prefix` followed by the clock's seconds since 1970, modulo 1,000,000.
    static std::string GenerateUniqueName(const std::string& prefix);

protected:
    void Awake() override;

private:
    void Fail(const std::string& reason);
    static void HandToStore(const Data& data);
};

}  // namespace kolvant
