// Push messaging: the registration tokens devices hold, and whose they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/result.h"
#include "backend/store.h"

namespace kolvant::backend {

class MessagingTokens {
public:
    explicit MessagingTokens(Store& store) : store_(store) {}

    /// A fresh token, not yet registered.
    static std::string NewToken();
    static bool IsValidToken(const std::string& token);
    /// Records `token` (for `uid`, when a user is signed in); registering again moves it.
    Result<Done> Register(const std::string& token, const std::optional<std::string>& uid,
                          double now);
    std::vector<std::string> TokensOf(const std::string& uid);

private:
    Store& store_;
};

}  // namespace kolvant::backend
