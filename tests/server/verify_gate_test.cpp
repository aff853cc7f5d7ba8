// The bounds on the server's replays: per account at once and per minute, and on the whole
// server at once; a refusal says when to ask again, and a refused account gets in later.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "server/verify_gate.h"

namespace kolvant::server {
namespace {

TEST(VerifyGateTest, RefusesBeyondEachLimitAndSaysWhenToComeBack) {
    double now = 1000.0;
    VerifyGate gate({/*perAccountAtOnce=*/1, /*perAccountPerMinute=*/3, /*totalAtOnce=*/2},
                    [&now] { return now; });

    std::optional<VerifyGate::Admission> ann(gate.Admit("ann"));
    ASSERT_TRUE(ann->pass);
    // Ann's first check still runs: her second waits for it.
    VerifyGate::Admission again = gate.Admit("ann");
    EXPECT_FALSE(again.pass);
    EXPECT_EQ(again.status, 429);
    EXPECT_GE(again.retryAfter, 1);

    // Two checks run: the server takes no third, whoever sends it.
    VerifyGate::Admission bob = gate.Admit("bob");
    ASSERT_TRUE(bob.pass);
    VerifyGate::Admission cat = gate.Admit("cat");
    EXPECT_FALSE(cat.pass);
    EXPECT_EQ(cat.status, 503);
    EXPECT_GE(cat.retryAfter, 1);
    bob.pass = VerifyGate::Pass();
    EXPECT_TRUE(gate.Admit("cat").pass);

    // Ann's minute: three checks, ten seconds apart; the fourth waits for the first to age out.
    ann.reset();
    now += 10;
    EXPECT_TRUE(gate.Admit("ann").pass);
    now += 10;
    EXPECT_TRUE(gate.Admit("ann").pass);
    now += 10;
    VerifyGate::Admission fourth = gate.Admit("ann");
    EXPECT_FALSE(fourth.pass);
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.retryAfter, 30);  // the first started at 1000, now is 1030
    now += static_cast<double>(fourth.retryAfter);
    EXPECT_TRUE(gate.Admit("ann").pass);
}

}  // namespace
}  // namespace kolvant::server
