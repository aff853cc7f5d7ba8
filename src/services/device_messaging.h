// What both back ends' messaging keep alike: this device's token, handed out and announced, its
// registration tried again when the game comes back online, and messages delivered on the main
// thread.
#pragma once

#include <string>

#include "backend/messaging_tokens.h"
#include "services/messaging.h"
#include "services/services.h"

namespace kolvant {

class DeviceMessaging : public Messaging {
public:
    ~DeviceMessaging() override { hub_.controls().OfflineChanged.Remove(offlineHandle_); }

    Task<std::string> GetTokenAsync() override {
        return hub_.Answer<std::string>(
            "messaging.getToken", true, {1, "The messaging service is unreachable", {}},
            [this](TaskCompletionSource<std::string>& t) { t.SetResult(token_); });
    }

    void Deliver(PushMessage message) override {
        hub_.dispatcher().Post(
            [this, message = std::move(message)] {
                MessageReceived.Invoke(MessageReceivedEventArgs{message});
            },
            hub_.controls().LatencyFrames());
    }

protected:
    explicit DeviceMessaging(ServiceHub& hub)
        : hub_(hub), token_(backend::MessagingTokens::NewToken()) {}

    /// Called by the back end's constructor, once its own members exist.
    void Start() {
        offlineHandle_ = hub_.controls().OfflineChanged.Add([this](bool offline) {
            if (!offline) Register();
        });
        Register();
    }

    /// Registers the token with the back end unless that is done or under way.
    virtual void Register() = 0;

    void AnnounceToken() {
        hub_.dispatcher().Post([this] { TokenReceived.Invoke(TokenReceivedEventArgs{token_}); },
                               hub_.controls().LatencyFrames());
    }

    ServiceHub& hub_;
    const std::string token_;

private:
    EventHandle offlineHandle_ = 0;
};

}  // namespace kolvant
