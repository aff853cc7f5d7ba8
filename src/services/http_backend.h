// The back end on the game's server: the shared client and session of the services that
// talk to it, and their factories; only the hub calls these.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/http_client.h"
#include "services/services.h"

namespace kolvant::http {

/// The tokens of the signed-in account; memory only.
struct Session {
    std::string accessToken;
    std::string refreshToken;
    double expiresAt = 0;
};

class Backend {
public:
    explicit Backend(ServiceHub& hub);

    HttpClient& client() { return client_; }
    Session session;

    /// Sends `request` unless a failure is injected for `operation` or the device is offline
    /// (which fails it with `offlineError`), and hands the reply to `answer` on the main thread.
    template <class T>
    Task<T> Call(const std::string& operation, ServiceError offlineError, HttpRequest request,
                 std::function<void(const HttpReply&, TaskCompletionSource<T>&)> answer);

private:
    ServiceHub& hub_;
    HttpClient client_;
};

/// The server's {"error": {"code", "message"}}, or `fallbackCode` with the HTTP status.
ServiceError ReplyError(const HttpReply& reply, int fallbackCode);

/// Percent-encodes one path segment or query value.
std::string EncodeComponent(const std::string& text);

std::unique_ptr<AuthService> MakeAuth(ServiceHub& hub, Backend& backend);
std::unique_ptr<RealtimeDatabase> MakeDatabase(ServiceHub& hub, Backend& backend);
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
    client_.Send(std::move(request))
        .ContinueWith([tcs, answer = std::move(answer)](const Task<HttpReply>& reply) mutable {
            answer(reply.Result(), tcs);
        });
    return tcs.GetTask();
}

}  // namespace kolvant::http
