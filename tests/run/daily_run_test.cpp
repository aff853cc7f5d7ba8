// The Daily run's date, seed and board follow from the UTC date alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "backend/boards.h"
#include "run/daily_run.h"

namespace kolvant::daily {
namespace {

constexpr double kNewYear2026 = 1'767'225'600.0;  // 2026-01-01T00:00:00Z

// The day has to be rounded down, not towards zero: half a second before the epoch is still
// 1969-12-31. The year 2000 has a 29 February, 2100 does not.
TEST(DailyRunTest, TheDateIsTheUtcDayAndChangesAtMidnight) {
    const struct {
        double clock;
        const char* date;
    } cases[] = {
        {0, "1970-01-01"},
        {-0.5, "1969-12-31"},
        {951'782'400, "2000-02-29"},
        {kNewYear2026 - 0.001, "2025-12-31"},
        {kNewYear2026, "2026-01-01"},
        {kNewYear2026 + 86'399.999, "2026-01-01"},
        {kNewYear2026 + 86'400, "2026-01-02"},
        {4'107'542'400, "2100-03-01"},  // 2100 is no leap year
    };
    for (const auto& c : cases) EXPECT_EQ(UtcDate(c.clock), c.date) << c.clock;
    EXPECT_NE(Seed(UtcDate(kNewYear2026 - 0.001)), Seed(UtcDate(kNewYear2026)));
}

TEST(DailyRunTest, TheSeedIsTheSameInEveryProcessAndDiffersByDay) {
    // Pinned: every device, build and back end must draw the same course for a date.
    const uint32_t here = Seed("2026-12-25");
    EXPECT_EQ(here, 694'932'985u);
    EXPECT_EQ(Seed("2026-01-01"), 816'680'218u);
    EXPECT_NE(Seed("2026-12-24"), here);
    EXPECT_NE(SeedAfterRevives("2026-12-25", 1), here) << "a revive draws on";
    EXPECT_EQ(SeedAfterRevives("2026-12-25", 0), here);
#ifdef __EMSCRIPTEN__
    // The skip ends the test here, after the pinned seeds above have been checked in the browser
    // build too.
    GTEST_SKIP() << "no other process in the browser build";
#endif
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    // The child derives the seed from a clock reading at 01:00 UTC, so the path through UtcDate is
    // covered as well. It leaves through _exit, which keeps it from running the rest of the tests
    // or the parent's exit handlers.
    if (child == 0) {
        const uint32_t there = Seed(UtcDate(1'798'156'800.0 + 3600));  // 2026-12-25T01:00Z
        ::_exit(::write(fds[1], &there, sizeof there) == sizeof there ? 0 : 1);
    }
    uint32_t there = 0;
    ASSERT_EQ(::read(fds[0], &there, sizeof there), static_cast<ssize_t>(sizeof there));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(there, here);
}

// The last eight of the 64 characters give way to the date without its dashes. The length stays 56
// + 8 = 64.
TEST(DailyRunTest, EachDayHasItsOwnBoardBesideTheNormalOne) {
    const std::string normal(64, 'a');
    const std::string today = BoardKey(normal, "2026-12-25");
    EXPECT_EQ(today, std::string(56, 'a') + "20261225");
    EXPECT_NE(today, normal);
    EXPECT_NE(BoardKey(normal, "2026-12-26"), today);
    EXPECT_TRUE(backend::Boards::IsValidKey(today)) << "the server takes it";
}

}  // namespace
}  // namespace kolvant::daily
