// Switches for tests and for --offline: the network, the latency of every answer, and
// failures injected per operation.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace kolvant {

enum class InjectedFailure {
    Fault,        // the task faults with the given code and text
    Cancel,       // the task is cancelled
    NeverAnswer,  // the task stays pending for good
};

/// Operation names accepted by Inject (one per service call):
///   app.checkDependencies
///   auth.signInAnonymously auth.signInWithEmail auth.createUser auth.signInWithCredential
///   auth.deleteUser
///   provider.signIn provider.signInSilently
///   database.get database.set database.update
///   remoteConfig.fetch remoteConfig.activate
///   messaging.getToken
///   leaderboard.upload leaderboard.entries leaderboard.personal leaderboard.count
///   leaderboard.delete leaderboard.record
///   ads.initialize ads.loadInterstitial ads.loadRewarded ads.loadBanner ads.show
///   web.get
///   device.share (ShareText answers false)
class ServiceControls {
public:
    struct Injection {
        InjectedFailure kind = InjectedFailure::Fault;
        int code = 0;
        std::string message = "Injected failure";
        int remaining = 1;  // < 0: every call
    };

    /// No network for every network facility, at once.
    void SetOffline(bool offline);
    bool IsOffline() const { return offline_; }
    /// Raised when the offline switch changes (the database's connection flag follows it).
    Event<bool> OfflineChanged;

    /// Frames between a request and its answer (at least 1).
    void SetLatencyFrames(int frames) { latencyFrames_ = frames < 1 ? 1 : frames; }
    int LatencyFrames() const { return latencyFrames_; }

    void Inject(const std::string& operation, Injection injection);
    void Inject(const std::string& operation, InjectedFailure kind, int code = 0,
                std::string message = "Injected failure", int times = 1);
    void ClearInjections() { injections_.clear(); }
    /// Takes the injection for one call of `operation`, if any.
    bool TakeInjection(std::string_view operation, Injection& out);
    /// The same, making no Injection (nor its text) when none is set, as in play.
    std::optional<Injection> TakeInjection(std::string_view operation);

private:
    bool offline_ = false;
    int latencyFrames_ = 2;
    std::map<std::string, Injection, std::less<>> injections_;
};

}  // namespace kolvant
