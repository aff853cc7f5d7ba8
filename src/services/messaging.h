// Push messaging: the device's registration token and incoming messages.
#pragma once

#include <map>
#include <string>

#include "engine/core/event.h"
#include "services/task.h"

namespace kolvant {

struct TokenReceivedEventArgs {
    std::string Token;
};

struct PushMessage {
    std::string From;
    std::string MessageId;
    std::map<std::string, std::string> Data;
    std::string NotificationTitle;
    std::string NotificationBody;
};

struct MessageReceivedEventArgs {
    PushMessage Message;
};

class Messaging {
public:
    virtual ~Messaging() = default;
    static Messaging& DefaultInstance();

    /// Raised on the main thread when the device registers (each start, once online).
    Event<const TokenReceivedEventArgs&> TokenReceived;
    Event<const MessageReceivedEventArgs&> MessageReceived;

    virtual Task<std::string> GetTokenAsync() = 0;
    /// The back end sends `message` to this device; it arrives frames later.
    virtual void Deliver(PushMessage message) = 0;
};

}  // namespace kolvant
