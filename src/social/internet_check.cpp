// The default internet probe: no reachability answers at once; otherwise a short GET of the
// probe address decides.
#include "services/services.h"
#include "social/social_links.h"

namespace kolvant {

namespace {
constexpr int kProbeTimeoutSeconds = 5;
}

Task<bool> InternetCheck::IsInternetAvailable() {
    if (probe_) return probe_();
    ServiceHub* hub = ServiceHub::Find();
    if (!hub) {
        static std::shared_ptr<DispatchQueue> none;
        TaskCompletionSource<bool> tcs(none);
        tcs.SetResult(false);
        return tcs.GetTask();
    }
    TaskCompletionSource<bool> tcs(hub->queue());
    WebRequests& web = hub->web();
    if (web.InternetReachability() == NetworkReachability::NotReachable) {
        tcs.SetResult(false);
        return tcs.GetTask();
    }
    web.Get(web.ProbeUrl(), kProbeTimeoutSeconds).ContinueWith([tcs](const Task<WebResponse>& t) mutable {
        tcs.SetResult(t.IsCompletedSuccessfully() && t.Result().Succeeded());
    });
    return tcs.GetTask();
}

}  // namespace kolvant
