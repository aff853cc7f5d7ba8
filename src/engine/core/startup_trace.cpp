#include "engine/core/startup_trace.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#if defined(__linux__)
#include <time.h>
#include <unistd.h>
#endif

namespace kolvant::StartupTrace {

namespace {

std::atomic<bool> on{false};

#if defined(__linux__)
// Nanoseconds the process has run plus waited to run: the first two fields of schedstat.
double RunWaitMs() {
    std::FILE* f = std::fopen("/proc/self/schedstat", "r");
    if (!f) return -1;
    unsigned long long run = 0, wait = 0;
    const bool read = std::fscanf(f, "%llu %llu", &run, &wait) == 2;
    std::fclose(f);
    return read ? static_cast<double>(run + wait) / 1e6 : -1;
}

// The kernel's start time (field 22 of stat, clock ticks since boot) against the boot clock.
double TickAgeMs(double tickMs) {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    // The command name may hold spaces and parentheses: fields count from its last ')'.
    const char* p = std::strrchr(line, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    if (std::sscanf(p + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d "
                    "%*d %llu",
                    &start) != 1)
        return -1;
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs =
        static_cast<double>(boot.tv_sec) * 1e3 + static_cast<double>(boot.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(start) * tickMs;
}
#endif

// The steady clock's reading at exec, found once, when the trace first needs it.
double Origin() {
    static const double origin = [] {
        const double now = NowMs();
#if defined(__linux__)
        const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        return now - ProcessAgeMs(RunWaitMs(), TickAgeMs(tickMs), tickMs);
#else
        return now;
#endif
    }();
    return origin;
}

// The calling thread's processor time: on a loaded machine it shows what a step itself cost.
double ThreadCpuMs() {
#if defined(__linux__)
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
#else
    return 0;
#endif
}

void Write(std::string_view step, double tookMs) {
    const double at = NowMs() - Origin();
    const double cpu = ThreadCpuMs();
    static std::mutex writing;
    std::lock_guard lock(writing);
    if (tookMs >= 0)
        std::fprintf(stderr, "startup %8.1f ms  cpu %7.1f ms  %.*s (%.1f ms)\n", at, cpu,
                     static_cast<int>(step.size()), step.data(), tookMs);
    else
        std::fprintf(stderr, "startup %8.1f ms  cpu %7.1f ms  %.*s\n", at, cpu,
                     static_cast<int>(step.size()), step.data());
}

// The environment is read once, before the first mark.
[[maybe_unused]] const bool fromEnvironment = [] {
    const char* v = std::getenv("KOLVANT_STARTUP_TRACE");
    const bool wanted = v && *v && std::strcmp(v, "0") != 0;
    if (wanted) {
        Origin();
        on.store(true, std::memory_order_relaxed);
    }
    return wanted;
}();

}  // namespace

bool On() {
    return on.load(std::memory_order_relaxed);
}

void Enable() {
    Origin();
    on.store(true, std::memory_order_relaxed);
}

void Mark(std::string_view step) {
    if (On()) Write(step, -1);
}

void MarkTook(std::string_view step, double tookMs) {
    if (On()) Write(step, tookMs);
}

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double ProcessAgeMs(double runWaitMs, double tickAgeMs, double tickMs) {
    if (tickAgeMs < 0) return runWaitMs > 0 ? runWaitMs : 0;
    // The start tick is rounded down, so the true age lies in [tickAge - tick, tickAge].
    if (runWaitMs >= tickAgeMs - tickMs) return runWaitMs;
    return tickAgeMs - tickMs / 2;
}

}  // namespace kolvant::StartupTrace
