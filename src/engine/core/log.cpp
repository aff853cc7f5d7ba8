/*
 * Passes each finished line to the live captures and then, if enabled, to a coloured stderr
 * logger. One shared state holds the capture list and the console switch under a mutex, and each
 * capture guards its own lines with another. Write takes the shared mutex first and the capture's
 * second; keep that order to avoid a deadlock.
 */
#include "engine/core/log.h"

#include <algorithm>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace kolvant {

namespace {

struct LogState {
    std::mutex mutex;
    // Not owned: a capture adds itself when constructed and removes itself when destroyed.
    std::vector<LogCapture*> captures;
    std::shared_ptr<spdlog::logger> console;
    bool consoleEnabled = true;

    LogState() {
        console = spdlog::stderr_color_mt("kolvant");
        console->set_pattern("[%l] %v");
        console->set_level(spdlog::level::info);
    }
};

LogState& State() {
    // Made once, on first use, even with several threads; spdlog throws if the same logger name is
    // registered twice.
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Recording under the shared lock gives captures the same line order and makes a capture's
    // destructor wait until the write is done.
    for (LogCapture* c : s.captures) c->Record(level, message);
    if (!s.consoleEnabled) return;
    switch (level) {
        case LogLevel::Info:
            s.console->info(message);
            break;
        case LogLevel::Warning:
            s.console->warn(message);
            break;
        case LogLevel::Error:
            s.console->error(message);
            break;
    }
}

void Log::SetConsoleEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

// The text is copied because the view may point into the buffer local to Log::Format.
void LogCapture::Record(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(message)});
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Line& l : lines_) out.push_back(l.message);
    return out;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.level == level) out.push_back(l.message);
    return out;
}

// Takes no lock itself: Count does, and std::mutex cannot be locked twice by one thread.
bool LogCapture::Contains(const std::string& message) const {
    return Count(message) > 0;
}

// Compares whole messages, so "Saved" does not count "Saved slot 1".
size_t LogCapture::Count(const std::string& message) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                             [&](const Line& l) { return l.message == message; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace kolvant
