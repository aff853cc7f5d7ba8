// Requests to the game's server: one worker thread sends them in order over a kept-alive
// connection and each answer completes its task on the main thread. Never retried.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/server_address.h"
#include "services/task.h"

namespace kolvant {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT, PATCH, DELETE
    std::string path;            // from the base address, "/v1/..."
    std::optional<nlohmann::json> body;
    std::string bearer;        // the session's access token, when the call needs one
    bool withSession = false;  // the services' back end fills `bearer` as it sends
    /// Bytes sent as they are (a run's record) when `body` is empty.
    std::optional<std::string> rawBody = std::nullopt;
    /// When set, a successful answer is bytes (a run's record), kept in `raw` and cut off as
    /// failed once it passes this many.
    size_t rawReplyLimit = 0;
};

struct HttpReply {
    /// 0: no answer (unreachable, timed out, refused before sending).
    int status = 0;
    nlohmann::json body;   // null when the answer was not JSON
    std::string error;     // why there was no answer, or the answer was not JSON
    std::string raw = {};  // a successful answer asked for as bytes
    bool Ok() const { return status >= 200 && status < 300 && error.empty(); }
};

struct HttpClientOptions {
    std::string baseUrl;
    int connectTimeoutSeconds = 5;
    int readTimeoutSeconds = 10;
};

class HttpClient {
public:
    HttpClient(HttpClientOptions options, std::weak_ptr<DispatchQueue> queue);
    /// Stops the request under way and joins the worker; unanswered tasks stay pending.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Completes (never faults) with the reply, in a frame after the answer came.
    Task<HttpReply> Send(HttpRequest request);

    /// Waits until every request sent so far has its answer (or its failure, which the
    /// timeouts bound): a game stepped at a fixed rate (headless) then meets each answer in the
    /// same frame however fast the server is, so a seeded game plays the same.
    void AwaitAnswers();

private:
    struct Worker;
    std::weak_ptr<DispatchQueue> queue_;
    std::string baseUrl_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kolvant
