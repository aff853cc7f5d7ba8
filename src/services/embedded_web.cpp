// Web GET: the embedded back end's addresses are answered in-process (the server's go out);
// everything else goes out through cpp-httplib on a worker thread, with certificate checks for
// https.
#ifdef __EMSCRIPTEN__
#include "services/browser_fetch.h"
#else
#include <httplib.h>
#endif

#include <atomic>
#include <thread>

#include "services/embedded.h"

namespace kolvant {
namespace embedded {
namespace {

// Answers web GETs, from inside the process where it can and over the network otherwise. Get first
// clears away finished workers, then tries in turn an injected failure, the offline switch and the
// embedded back end's own addresses; those answers are posted to the dispatcher with the
// configured latency. What is left goes to the browser's fetch or to a worker thread, which posts
// its response to the hub's queue. Workers share only a done flag with this object, so the list of
// workers is touched by the calling side alone.
class EmbeddedWeb final : public WebRequests {
public:
    explicit EmbeddedWeb(ServiceHub& hub) : hub_(hub), probeUrl_(MakeProbeUrl(hub.settings())) {}
    ~EmbeddedWeb() override {
        // Waits for requests still running, which can take until their timeouts. A std::thread
        // destroyed while joinable would end the program.
        for (auto& w : workers_) w.thread.join();
    }

    Task<WebResponse> Get(const std::string& url, int timeoutSeconds) override {
        Reap();
        TaskCompletionSource<WebResponse> tcs(hub_.queue());
        const int frames = hub_.controls().LatencyFrames();
        // The injection is taken before the offline check, so it applies even when the hub is
        // offline. Fault and Cancel post an ending for the task; another kind posts nothing and
        // the task is returned still waiting.
        if (auto injection = hub_.controls().TakeInjection("web.get")) {
            if (injection->kind == InjectedFailure::Fault)
                hub_.dispatcher().Post(
                    [tcs, injection = *injection]() mutable {
                        tcs.SetError({injection.code, injection.message, {}});
                    },
                    frames);
            else if (injection->kind == InjectedFailure::Cancel)
                hub_.dispatcher().Post([tcs]() mutable { tcs.SetCancelled(); }, frames);
            return tcs.GetTask();
        }
        auto finish = [tcs](WebResponse r) mutable { tcs.SetResult(std::move(r)); };
        // Being offline is reported as a completed response with ConnectionError, not as a task
        // error, so callers find it in the same place as a real network failure.
        if (hub_.controls().IsOffline()) {
            hub_.dispatcher().Post(
                [finish]() mutable {
                    finish({WebResult::ConnectionError, 0, "", "Cannot resolve destination host"});
                },
                frames);
            return tcs.GetTask();
        }
        if (auto local = AnswerLocally(url)) {
            hub_.dispatcher().Post([finish, r = *local]() mutable { finish(r); }, frames);
            return tcs.GetTask();
        }
        // Held weakly because a request may finish after the queue is gone; lock then gives null
        // and the answer is dropped.
        std::weak_ptr<DispatchQueue> queue = hub_.queue();
#ifdef __EMSCRIPTEN__
        // The page has no threads: the browser fetches and answers between frames.
        BrowserFetchRequest request;
        request.url = url;
        request.timeoutSeconds = timeoutSeconds;
        BrowserFetch::Start(std::move(request), [queue, finish](BrowserFetchAnswer a) mutable {
            WebResponse r{WebResult::Success, a.status, std::move(a.body), ""};
            // Status 0 stands for no HTTP answer at all, so the browser's error text is passed on.
            // From 400 up the body is kept beside the error.
            if (a.status == 0)
                r = {WebResult::ConnectionError, 0, "", a.error};
            else if (a.status >= 400)
                r = {WebResult::ProtocolError, a.status, r.body,
                     "HTTP/1.1 " + std::to_string(a.status)};
            if (auto q = queue.lock()) q->Post([finish, r]() mutable { finish(r); });
        });
#else
        // The flag lives on the heap and is shared, so it stays in place for the worker when
        // workers_ grows and moves its entries. It is set last, after the answer is posted, which
        // leaves Reap next to nothing to wait for.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([url, timeoutSeconds, queue, finish, done]() mutable {
                                WebResponse r = Fetch(url, timeoutSeconds);
                                if (auto q = queue.lock())
                                    q->Post([finish, r]() mutable { finish(r); });
                                *done = true;
                            }),
                            done});
#endif
        return tcs.GetTask();
    }

    NetworkReachability InternetReachability() const override {
        // Follows the offline switch only; the real network is not examined.
        return hub_.controls().IsOffline() ? NetworkReachability::NotReachable
                                           : NetworkReachability::ReachableViaLocalAreaNetwork;
    }

    const std::string& ProbeUrl() const override {
        return probeUrl_;
    }

private:
    // Static because it runs in the constructor's initialiser list and needs nothing from the
    // object.
    static std::string MakeProbeUrl(const ServiceSettings& s) {
        if (s.backend != "http") return s.internetProbeUrl;
        std::string base = s.backendBaseUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/health";
    }

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::optional<WebResponse> AnswerLocally(const std::string& url) const {
        // With the server as back end, its addresses go out like any other.
        if (hub_.settings().backend == "http") return std::nullopt;
        const std::string& base = hub_.settings().backendBaseUrl;
        if (base.empty() || url.compare(0, base.size(), base) != 0) return std::nullopt;
        std::string path = url.substr(base.size());
        if (!path.empty() && path[0] != '/' && path[0] != '?') return std::nullopt;
        // The query is cut off, so "/health?x=1" is answered like "/health". Without a "?" the
        // whole path is kept.
        path = path.substr(0, path.find('?'));
        if (path == "/health") return WebResponse{WebResult::Success, 200, "ok", ""};
        return WebResponse{WebResult::ProtocolError, 404, "", "HTTP/1.1 404 Not Found"};
    }

#ifndef __EMSCRIPTEN__
    static WebResponse Fetch(const std::string& url, int timeoutSeconds) {
        const auto schemeEnd = url.find("://");
        if (schemeEnd == std::string::npos)
            return {WebResult::ConnectionError, 0, "", "Malformed address"};
        const std::string scheme = url.substr(0, schemeEnd);
        if (scheme != "http" && scheme != "https")
            return {WebResult::ConnectionError, 0, "", "Unsupported protocol"};
        const auto pathStart = url.find('/', schemeEnd + 3);
        const std::string origin = url.substr(0, pathStart);
        const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
        httplib::Client client(origin);
        if (!client.is_valid()) return {WebResult::ConnectionError, 0, "", "Malformed address"};
        client.enable_server_certificate_verification(true);
        // Zero or a negative timeout becomes one second. The limit applies to connecting, reading
        // and writing separately, so a whole request may take longer than the number given.
        const time_t t = std::max(1, timeoutSeconds);
        client.set_connection_timeout(t, 0);
        client.set_read_timeout(t, 0);
        client.set_write_timeout(t, 0);
        auto res = client.Get(path);
        // An empty result means no HTTP response arrived; an error status still counts as a
        // response and keeps its body.
        if (!res) return {WebResult::ConnectionError, 0, "", httplib::to_string(res.error())};
        if (res->status >= 400)
            return {WebResult::ProtocolError, res->status, res->body,
                    "HTTP/1.1 " + std::to_string(res->status)};
        return {WebResult::Success, res->status, res->body, ""};
    }
#endif

    void Reap() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Only workers that have set their flag are joined, so Get does not wait for requests
            // still under way. erase returns the next entry, which is why the loop header does not
            // advance.
            if (*it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    ServiceHub& hub_;
    const std::string probeUrl_;  // the settings do not change while the hub lives
    std::vector<Worker> workers_;
};

}  // namespace

std::unique_ptr<WebRequests> MakeWeb(ServiceHub& hub) {
    return std::make_unique<EmbeddedWeb>(hub);
}

}  // namespace embedded
}  // namespace kolvant
