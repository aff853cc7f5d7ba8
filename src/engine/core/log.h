// The game's log: information, warning and error lines with fmt formatting ("{0}" placeholders),
// written through spdlog, with a capture sink that tests read.
#pragma once

#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace kolvant {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Info, f, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Warning, f, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Error, f, std::forward<Args>(args)...);
    }

    static void Write(LogLevel level, std::string_view message);
    /// Silences the console copy (captures still record); tests and benchmarks use it.
    static void SetConsoleEnabled(bool enabled);

private:
    template <class... Args>
    static void Format(LogLevel level, fmt::format_string<Args...> f, Args&&... args) {
        // Formatted in place: an ordinary line costs no heap allocation.
        fmt::memory_buffer text;
        fmt::format_to(std::back_inserter(text), f, std::forward<Args>(args)...);
        Write(level, std::string_view(text.data(), text.size()));
    }
};

/// Records every line written while it lives. Several captures may be alive at once.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string message;
        bool operator==(const Line&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    /// Messages only, in order.
    std::vector<std::string> Messages() const;
    /// Messages of one level only, in order.
    std::vector<std::string> Messages(LogLevel level) const;
    bool Contains(const std::string& message) const;
    size_t Count(const std::string& message) const;
    void Clear();

private:
    friend class Log;
    void Record(LogLevel level, std::string_view message);

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace kolvant
