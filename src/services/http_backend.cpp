/*
 * Decides which access token a request carries and when that token is traded for a new one. Send
 * compares the clock with renewAt: a fresh session goes straight to Dispatch, a due one through
 * Renew, which parks the request in waiting_ until the refresh answer is in. Dispatch attaches the
 * token and, when it is refused, marks the session as due, so the next request takes the renewal
 * path. The tokens in session_ and in the file are replaced or removed together; the mark for a
 * refused token is kept in memory only.
 */
#include "services/http_backend.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/core/log.h"

namespace kolvant::http {

namespace {

// Without a data folder the path stays empty; joining it anyway would give a session.json in the
// working directory.
std::string SessionPath(const std::string& dataDir) {
    return dataDir.empty() ? std::string()
                           : (std::filesystem::path(dataDir) / "session.json").string();
}

// A missing key and a value of another type both come back empty, so get<std::string>() cannot
// throw and ReadTokens has one case to test.
std::string TextOf(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Members are built in the order the class declares them, so file_ must stay declared before
// session_, which is loaded through it.
Backend::Backend(ServiceHub& hub)
    : hub_(hub),
      client_({hub.settings().backendBaseUrl, hub.settings().connectTimeoutSeconds,
               hub.settings().readTimeoutSeconds},
              hub.queue()),
      file_(SessionPath(hub.dataDir())),
      session_(file_.Load()) {}

bool ReadTokens(const nlohmann::json& body, Session& session) {
    if (!body.is_object()) return false;
    auto expires = body.find("expiresAt");
    const std::string access = TextOf(body, "accessToken");
    const std::string refresh = TextOf(body, "refreshToken");
    // Everything is checked before the first write to `session`, so a false return leaves the
    // caller's copy as it was. expiresAt is required even when expiresIn is given.
    if (expires == body.end() || !expires->is_number() || access.empty() || refresh.empty())
        return false;
    const double now = RealNow();
    // The server's own count of seconds, when given, is immune to a wrong clock here.
    auto in = body.find("expiresIn");
    const double lifetime =
        in != body.end() && in->is_number() ? in->get<double>() : expires->get<double>() - now;
    session.accessToken = access;
    session.refreshToken = refresh;
    session.expiresAt = expires->get<double>();
    // Renewed well before it runs out, so a slow answer never meets an expired token.
    session.renewAt = now + std::max(0.0, lifetime) * 0.75;
    return true;
}

void Backend::OpenSession(Session session) {
    session_ = std::move(session);
    file_.Save(*session_);
}

void Backend::CloseSession(bool revoke) {
    if (!session_) return;
    if (revoke && !hub_.controls().IsOffline()) {
        // Copied because session_ is reset below, long before a refresh answer can arrive.
        const Session ending = *session_;
        auto signOut = [this](const std::string& access) {
            client_.Send({"POST", "/v1/auth/sign-out", nlohmann::json::object(), access});
        };
        if (RealNow() < ending.renewAt) {
            signOut(ending.accessToken);
        } else {
            // An expired access token would be refused and the session would live on: it is
            // renewed first, only to be revoked.
            client_
                .Send({"POST",
                       "/v1/auth/refresh",
                       nlohmann::json{{"refreshToken", ending.refreshToken}},
                       {}})
                .ContinueWith([signOut, ending](const Task<HttpReply>& t) {
                    Session renewed = ending;
                    const HttpReply& reply = t.Result();
                    // If the renewal fails, sign-out is still tried with the old access token.
                    signOut(reply.Ok() && ReadTokens(reply.body, renewed) ? renewed.accessToken
                                                                          : ending.accessToken);
                });
        }
    }
    // The local session ends at once, without waiting for the server. A renewal under way then
    // finds session_ empty and changes nothing.
    session_.reset();
    file_.Remove();
}

void Backend::Send(HttpRequest request, std::function<void(const HttpReply&)> done) {
    if (request.withSession && session_ && RealNow() >= session_->renewAt) {
        Renew([this, request = std::move(request), done = std::move(done)]() mutable {
            Dispatch(std::move(request), std::move(done));
        });
        return;
    }
    Dispatch(std::move(request), std::move(done));
}

void Backend::Dispatch(HttpRequest request, std::function<void(const HttpReply&)> done) {
    std::string sent;
    // The token is read here and not in Send, so a request that waited for a renewal leaves with
    // the new one. If the session was lost meanwhile, it goes out without a token.
    if (request.withSession && session_) request.bearer = sent = session_->accessToken;
    client_.Send(std::move(request))
        .ContinueWith([this, sent, done = std::move(done)](const Task<HttpReply>& t) {
            const HttpReply& reply = t.Result();
            // A refused token is renewed before the next request; this one is not repeated.
            if (reply.status == 401 && !sent.empty() && session_ && session_->accessToken == sent)
                session_->renewAt = 0;
            done(reply);
        });
}

// Needs a session when no renewal is running, which Send has checked. Requests that come due
// during a renewal only join waiting_, so three of them cost one refresh call.
void Backend::Renew(std::function<void()> then) {
    waiting_.push_back(std::move(then));
    if (renewing_) return;
    renewing_ = true;
    const std::string refresh = session_->refreshToken;
    client_.Send({"POST", "/v1/auth/refresh", nlohmann::json{{"refreshToken", refresh}}, {}})
        .ContinueWith([this, refresh](const Task<HttpReply>& t) {
            renewing_ = false;
            const HttpReply& reply = t.Result();
            // Only the session asked about changes: a sign-in meanwhile stands.
            if (session_ && session_->refreshToken == refresh) {
                Session renewed = *session_;
                if (reply.Ok() && ReadTokens(reply.body, renewed)) {
                    OpenSession(std::move(renewed));
                } else if (reply.status >= 400 && reply.status < 500) {
                    Log::Warning("The server ended this device's session ({0}); sign in again",
                                 ReplyError(reply, reply.status).message);
                    session_.reset();
                    file_.Remove();
                    if (onSessionLost) onSessionLost();
                }
                // No answer or a server error: the session stands, the requests go as they are.
            }
            // The list is moved out first because a callback may lead to another Send and Renew,
            // which would grow waiting_ during the loop. These callbacks go to Dispatch, so a
            // failed renewal does not start itself again.
            auto due = std::move(waiting_);
            waiting_.clear();
            for (auto& f : due) f();
        });
}

std::string EncodeComponent(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned: a negative char would be invalid for isalnum and would index
    // outside `hex`. A slash, 0x2F, gives hex[2] and hex[15], so "a/b" becomes "a%2Fb".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The server's own error wins, but only with an integer code and a text message. Otherwise a
// status of 0 gives the transport's reason, and an unreadable answer gives its reason with the
// status added.
ServiceError ReplyError(const HttpReply& reply, int fallbackCode) {
    if (reply.body.is_object()) {
        auto it = reply.body.find("error");
        if (it != reply.body.end() && it->is_object()) {
            auto code = it->find("code");
            auto message = it->find("message");
            if (code != it->end() && code->is_number_integer() && message != it->end() &&
                message->is_string())
                return {code->get<int>(), message->get<std::string>(), {}};
        }
    }
    if (reply.status == 0) return {fallbackCode, reply.error, {}};
    if (!reply.error.empty())
        return {fallbackCode, fmt::format("{0} (HTTP {1})", reply.error, reply.status), {}};
    return {fallbackCode, fmt::format("The server answered HTTP {0}", reply.status), {}};
}

}  // namespace kolvant::http
