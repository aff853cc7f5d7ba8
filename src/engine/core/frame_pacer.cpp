#include "engine/core/frame_pacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kolvant {

namespace {
// Sleeps end up to a tick late; the last stretch before a deadline is spun instead.
constexpr double kSpinSeconds = 0.0015;

double Period(int capFps) {
    return 1.0 / (capFps > 0 ? capFps : 60);
}
}  // namespace

FramePacer::FramePacer()
    : FramePacer(
          [] {
              return std::chrono::duration<double>(
                         std::chrono::steady_clock::now().time_since_epoch())
                  .count();
          },
          [](double seconds) {
#ifdef __EMSCRIPTEN__
              // The page's animation frames pace it; a sleep would only freeze the page.
              (void)seconds;
              return;
#endif
              if (seconds > 0)
                  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
              else
                  std::this_thread::yield();
          }) {
}

FramePacer::FramePacer(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

float FramePacer::BeginFrame(int capFps, bool hidden) {
    const double now = now_();
    double dt = last_ < 0 ? Period(capFps) : now - last_;
    last_ = now;
    const bool back = wasHidden_;
    wasHidden_ = hidden;
    if (hidden) return 0.0f;
    // However long the system kept a hidden window asleep, coming back is one frame.
    if (back) dt = std::min(dt, Period(capFps));
    return static_cast<float>(dt > 0 ? dt : 0);
}

void FramePacer::EndFrame(int capFps, bool hidden) {
    const double period = Period(capFps);
    if (hidden) {
        // Nothing is shown and swaps may not wait: idle a frame at a time, without spinning.
        deadline_ = -1;
        sleep_(period);
        return;
    }
    if (vsync) {
        deadline_ = -1;
        return;
    }
    // Each frame is due one period after the last one was, so the cap holds on average; a loop
    // that fell a whole frame behind starts afresh rather than rushing to catch up.
    const double now = now_();
    double due = (deadline_ < 0 ? last_ : deadline_) + period;
    if (now > due + period) due = now;
    deadline_ = due;
    SleepUntil(due);
}

void FramePacer::SleepUntil(double when) {
    for (;;) {
        const double left = when - now_();
        if (left <= 0) return;
        sleep_(left > kSpinSeconds ? left - kSpinSeconds : 0.0);
    }
}

}  // namespace kolvant
