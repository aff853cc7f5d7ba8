// The game's server from the page: each request goes out at once through the browser, which
// keeps its own connections; answers complete their tasks in a frame after they came.
#include <algorithm>
#include <vector>

#include "backend/json_limits.h"
#include "services/browser_fetch.h"
#include "services/http_client.h"

namespace kolvant {

struct HttpClient::Worker {
    std::string base;
    int timeoutSeconds = 15;
    std::vector<uint64_t> inFlight;
};

namespace {

HttpReply ToReply(const BrowserFetchAnswer& a, size_t rawReplyLimit) {
    HttpReply reply;
    reply.status = a.status;
    reply.error = a.error;
    if (rawReplyLimit > 0 && a.status >= 200 && a.status < 300) {
        if (a.body.size() > rawReplyLimit) return {0, nullptr, "The server's answer is too large"};
        reply.raw = a.body;
    } else if (a.status != 0 && !a.body.empty()) {
        // An answer is outside data like any file: bounded before it is parsed.
        std::string why;
        if (auto parsed = ParseJsonWithin(a.body, why, {8 << 20, 64})) {
            reply.body = std::move(*parsed);
        } else {
            reply.body = nullptr;
            reply.error = "The server's answer is " + why;
        }
    }
    return reply;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options, std::weak_ptr<DispatchQueue> queue)
    : queue_(std::move(queue)), baseUrl_(options.baseUrl) {
    if (CheckBaseUrl(options.baseUrl)) return;  // Send() reports why
    worker_ = std::make_unique<Worker>();
    worker_->base = options.baseUrl;
    while (!worker_->base.empty() && worker_->base.back() == '/') worker_->base.pop_back();
    worker_->timeoutSeconds =
        std::max(1, options.connectTimeoutSeconds) + std::max(1, options.readTimeoutSeconds);
}

HttpClient::~HttpClient() {
    if (!worker_) return;
    for (uint64_t id : worker_->inFlight) BrowserFetch::Cancel(id);
}

// The browser delivers answers only between frames, so waiting here would never end; the page
// always runs windowed, where answers are met in the frame after they came.
void HttpClient::AwaitAnswers() {}

Task<HttpReply> HttpClient::Send(HttpRequest request) {
    TaskCompletionSource<HttpReply> tcs(queue_);
    auto task = tcs.GetTask();
    if (!worker_) {
        std::string why = CheckBaseUrl(baseUrl_).value_or("The server address cannot be used");
        if (auto q = queue_.lock())
            q->Post([tcs, why]() mutable { tcs.SetResult({0, nullptr, why}); });
        return task;
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT" &&
        request.method != "PATCH" && request.method != "DELETE") {
        if (auto q = queue_.lock())
            q->Post([tcs, m = request.method]() mutable {
                tcs.SetResult({0, nullptr, "Unsupported method " + m});
            });
        return task;
    }
    BrowserFetchRequest r;
    r.method = request.method;
    r.url = worker_->base + request.path;
    r.timeoutSeconds = worker_->timeoutSeconds;
    if (!request.bearer.empty())
        r.headers.emplace_back("Authorization", "Bearer " + request.bearer);
    if (request.body) {
        r.headers.emplace_back("Content-Type", "application/json");
        r.body = request.body->dump();
    } else if (request.rawBody) {
        r.headers.emplace_back("Content-Type", "application/octet-stream");
        r.body = *request.rawBody;
    }
    Worker* worker = worker_.get();
    auto id = std::make_shared<uint64_t>(0);
    *id = BrowserFetch::Start(std::move(r),
                              [worker, id, queue = queue_, tcs,
                               limit = request.rawReplyLimit](BrowserFetchAnswer answer) mutable {
                                  std::erase(worker->inFlight, *id);
                                  if (auto q = queue.lock())
                                      q->Post([tcs, reply = ToReply(answer, limit)]() mutable {
                                          tcs.SetResult(std::move(reply));
                                      });
                              });
    worker_->inFlight.push_back(*id);
    return task;
}

}  // namespace kolvant
