/*
 * Two things race for one shared answer: a GET of the probe address and a real-time timer that
 * runs as a routine beside it. The first to find the answer pending settles it, and the other then
 * leaves it alone. Cancelled and failed requests become false as well, so the caller gets a plain
 * yes or no.
 */
#include "player/internet_checker.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/services.h"

namespace kolvant {

namespace {
// A request that never answers still ends the check when its timeout is over.
Routine AnswerFalseAfter(TaskCompletionSource<bool> answer, float seconds) {
    WaitForSecondsRealtime wait(seconds);
    co_await wait;
    if (!answer.IsPending()) co_return;
    Log::Info("Internet check failed: {0}", "Request timeout");
    answer.SetResult(false);
}
}  // namespace

Task<bool> InternetChecker::IsInternetAvailable() {
    ServiceHub* hub = ServiceHub::Find();
    TaskCompletionSource<bool> answer(hub ? hub->queue() : std::weak_ptr<DispatchQueue>());
    if (!hub || hub->web().InternetReachability() == NetworkReachability::NotReachable) {
        Log::Info("No network connection.");
        answer.SetResult(false);
        return answer.GetTask();
    }
    WebRequests& web = hub->web();
    web.Get(web.ProbeUrl(), timeOutPeriod)
        .ContinueWith([answer](const Task<WebResponse>& t) mutable {
            // The timer may have answered already; an answer is set only once, so a late response
            // is dropped.
            if (!answer.IsPending()) return;
            if (t.IsCompletedSuccessfully() && t.Result().Succeeded()) {
                Log::Info("Internet is available.");
                answer.SetResult(true);
                return;
            }
            std::string error = t.IsCompletedSuccessfully() ? t.Result().error
                                : t.IsCanceled()            ? std::string("Cancelled")
                                                            : t.Error().ToString();
            Log::Info("Internet check failed: {0}", error);
            answer.SetResult(false);
        });
    // With the default limit of 5 the timer waits 6 seconds, which leaves the request a second to
    // report its own timeout first.
    Engine::Current().StartRoutine(
        AnswerFalseAfter(answer, static_cast<float>(timeOutPeriod) + 1.0f));
    return answer.GetTask();
}

}  // namespace kolvant
