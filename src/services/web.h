// Web GET with a timeout, and the network reachability flag. Requests run on a worker and
// complete on the main thread; the embedded back end's own addresses are answered in-process.
#pragma once

#include <string>

#include "services/task.h"

namespace kolvant {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

enum class WebResult { Success, ConnectionError, ProtocolError };

struct WebResponse {
    WebResult result = WebResult::ConnectionError;
    int statusCode = 0;
    std::string body;
    std::string error;  // empty on success
    bool Succeeded() const { return result == WebResult::Success; }
};

class WebRequests {
public:
    virtual ~WebRequests() = default;
    static WebRequests& DefaultInstance();

    /// GET with certificate checks for https; completes (not faults) with the outcome.
    virtual Task<WebResponse> Get(const std::string& url, int timeoutSeconds) = 0;
    virtual NetworkReachability InternetReachability() const = 0;
    /// The address the internet check asks.
    virtual const std::string& ProbeUrl() const = 0;
};

}  // namespace kolvant
