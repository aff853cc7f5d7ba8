#include "engine/core/application.h"

#include <cmath>
#include <ctime>

#include "engine/core/engine.h"

namespace kolvant {

namespace {

// The focus of one engine. A change reported between frames is announced in the next frame's
// first phase, so listeners act inside a frame like any other input.
class ApplicationFocus final : public EngineSystem {
public:
    // A change is announced after the frame's input was read, like any other input event.
    static constexpr SystemOrder kOrder{FramePhase::Input, 40};

    static ApplicationFocus& Get() {
        Engine& engine = Engine::Current();
        if (auto* s = engine.GetSystem<ApplicationFocus>()) return *s;
        return engine.AddSystem<ApplicationFocus>();
    }

    void BeginFrame() override {
        if (focused == reported) return;
        focused = reported;
        changed.Invoke(focused);
    }

    bool focused = true;
    bool reported = true;
    Event<bool> changed;
};

}  // namespace

int Application::targetFrameRate() {
    return Engine::Current().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    Engine::Current().targetFrameRate = fps;
}
const std::string& Application::version() {
    return Engine::Current().options().version;
}
void Application::Quit() {
    Engine::Current().quitRequested = true;
}
bool Application::isQuitRequested() {
    return Engine::Current().quitRequested;
}
std::string Application::persistentDataPath() {
    return Engine::Current().options().dataDir;
}
bool Application::isHeadless() {
    return Engine::Current().options().headless;
}

bool Application::isFocused() {
    const auto* s = Engine::Current().GetSystem<ApplicationFocus>();
    return !s || s->focused;
}
void Application::SetFocused(bool focused) {
    ApplicationFocus::Get().reported = focused;
}
Event<bool>& Application::focusChanged() {
    return ApplicationFocus::Get().changed;
}

double Application::UnixTime() {
    return Engine::Current().WallClock();
}

LocalDateTime Application::LocalNow() {
    double now = UnixTime();
    std::time_t seconds = static_cast<std::time_t>(std::floor(now));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    int ms = static_cast<int>((now - std::floor(now)) * 1000.0);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

}  // namespace kolvant
