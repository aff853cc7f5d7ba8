// The back end on the game's server: the shared client and session of the services that
// talk to it, and their factories; only the hub calls these.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/http_client.h"
#include "services/http_session.h"
#include "services/services.h"

namespace kolvant::http {

class Backend {
public:
    explicit Backend(ServiceHub& hub);

    HttpClient& client() { return client_; }
    const std::optional<Session>& session() const { return session_; }
    /// Keeps the tokens of a sign-in, here and in the data folder.
    void OpenSession(Session session);
    /// Forgets the session here and in the data folder; with `revoke`, the server is told
    /// first (its answer changes nothing here).
    void CloseSession(bool revoke);
    /// Called when the server refuses to renew the session (revoked, expired, account gone).
    std::function<void()> onSessionLost;

    /// Sends `request` unless a failure is injected for `operation` or the device is offline
    /// (which fails it with `offlineError`), and hands the reply to `answer` on the main thread.
    /// A request `withSession` carries the session's token, renewed first when it is due.
    template <class T>
    Task<T> Call(const std::string& operation, ServiceError offlineError, HttpRequest request,
                 std::function<void(const HttpReply&, TaskCompletionSource<T>&)> answer);

private:
    void Send(HttpRequest request, std::function<void(const HttpReply&)> done);
    void Dispatch(HttpRequest request, std::function<void(const HttpReply&)> done);
    /// Trades the refresh token for new tokens, then runs `then` (also when it failed).
    void Renew(std::function<void()> then);

    ServiceHub& hub_;
    HttpClient client_;
    SessionFile file_;
    std::optional<Session> session_;
    bool renewing_ = false;
    std::vector<std::function<void()>> waiting_;
};

/// The tokens of a sign-in or renewal answer onto `session`; false when they are not all there.
bool ReadTokens(const nlohmann::json& body, Session& session);

/// The server's {"error": {"code", "message"}}, or `fallbackCode` with the HTTP status.
ServiceError ReplyError(const HttpReply& reply, int fallbackCode);

/// Percent-encodes one path segment or query value.
std::string EncodeComponent(const std::string& text);

std::unique_ptr<Analytics> MakeAnalytics(ServiceHub& hub, Backend& backend,
                                         std::unique_ptr<Analytics> onDevice);
std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub, Backend& backend);
std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub, Backend& backend);
std::unique_ptr<RemoteConfig> MakeRemoteConfig(ServiceHub& hub, Backend& backend);
std::unique_ptr<Messaging> MakeMessaging(ServiceHub& hub, Backend& backend);
std::unique_ptr<Leaderboards> MakeLeaderboards(ServiceHub& hub, Backend& backend);

template <class T>
Task<T> Backend::Call(const std::string& operation, ServiceError offlineError, HttpRequest request,
                      std::function<void(const HttpReply&, TaskCompletionSource<T>&)> answer) {
    TaskCompletionSource<T> tcs(hub_.queue());
    const int frames = hub_.controls().LatencyFrames();
    ServiceControls::Injection injection;
    if (hub_.controls().TakeInjection(operation, injection)) {
        switch (injection.kind) {
            case InjectedFailure::Fault:
                hub_.dispatcher().Post(
                    [tcs, injection]() mutable {
                        tcs.SetError({injection.code, injection.message, {}});
                    },
                    frames);
                break;
            case InjectedFailure::Cancel:
                hub_.dispatcher().Post([tcs]() mutable { tcs.SetCancelled(); }, frames);
                break;
            case InjectedFailure::NeverAnswer:
                break;
        }
        return tcs.GetTask();
    }
    if (hub_.controls().IsOffline()) {
        hub_.dispatcher().Post([tcs, offlineError]() mutable { tcs.SetError(offlineError); },
                               frames);
        return tcs.GetTask();
    }
    Send(std::move(request),
         [tcs, answer = std::move(answer)](const HttpReply& reply) mutable { answer(reply, tcs); });
    return tcs.GetTask();
}

}  // namespace kolvant::http
