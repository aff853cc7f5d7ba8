// Requests from the page through the browser's own HTTP stack: asynchronous on the main thread,
// answered between frames, so nothing waits and no thread is needed. The browser enforces
// certificates and the server's cross-origin answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kolvant {

struct BrowserFetchRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int timeoutSeconds = 10;
};

struct BrowserFetchAnswer {
    /// 0: no answer (unreachable, refused by the browser, timed out).
    int status = 0;
    std::string body;
    std::string error;  // why there was no answer
};

class BrowserFetch {
public:
    using Done = std::function<void(BrowserFetchAnswer)>;
    /// Sends the request; `done` runs once with the answer unless Cancel came first.
    static uint64_t Start(BrowserFetchRequest request, Done done);
    /// Forgets a request under way: its `done` never runs. Unknown ids are ignored.
    static void Cancel(uint64_t id);
};

}  // namespace kolvant
