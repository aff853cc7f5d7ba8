// Paces a windowed frame loop: measures each frame's real time for the engine and, when the
// display does not pace the loop (vsync off, or refused by the driver), holds the frame-rate cap
// with a sleep that ends on time: a coarse sleep, then a short spin for the last stretch.
#pragma once

#include <functional>

namespace kolvant {

class FramePacer {
public:
    /// Seconds on a steady clock.
    using Now = std::function<double()>;
    /// Sleeps about `seconds` (may oversleep by a scheduler tick); 0 only yields.
    using Sleep = std::function<void(double)>;

    /// On the steady clock and the thread's own sleep.
    FramePacer();
    FramePacer(Now now, Sleep sleep);

    /// Swaps wait for the display's refresh: it keeps the pace, the cap is not slept for.
    bool vsync = true;

    /// The real seconds of the frame starting now, to step the engine by. While the window is
    /// hidden or minimised, 0: that time is not the game's, so the first frame back counts as
    /// one frame, not the time away.
    float BeginFrame(int capFps, bool hidden);
    /// After the frame was shown: waits for the cap's next frame when nothing else paces.
    void EndFrame(int capFps, bool hidden);

private:
    void SleepUntil(double when);

    Now now_;
    Sleep sleep_;
    double last_ = -1;      // start of the last frame
    double deadline_ = -1;  // when the next frame is due, without vsync
    bool wasHidden_ = false;
};

}  // namespace kolvant
