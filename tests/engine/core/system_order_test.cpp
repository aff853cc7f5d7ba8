// Systems run at the place in the frame they declare, whatever order they were made in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace kolvant {
namespace {

std::vector<std::string> calls;

template <char Name, FramePhase Phase, int Rank>
struct Probe final : EngineSystem {
    static constexpr SystemOrder kOrder{Phase, Rank};
    void Note(const char* hook) { calls.push_back(std::string(1, Name) + "." + hook); }
    void BeginFrame() override { Note("begin"); }
    void FixedStep(float) override { Note("fixed"); }
    void AfterUpdate() override { Note("after"); }
    void EndFrame() override { Note("end"); }
    void BeginDraw(float) override { Note("draw"); }
    void EndDraw() override { Note("undraw"); }
};
using Input1 = Probe<'a', FramePhase::Input, 1>;
using Input2 = Probe<'b', FramePhase::Input, 2>;
using Physics = Probe<'c', FramePhase::FixedStep, 0>;
using Tweens = Probe<'d', FramePhase::AfterUpdate, 0>;
using Audio = Probe<'e', FramePhase::EndFrame, 0>;
using Poses = Probe<'f', FramePhase::Draw, 0>;

class SystemOrderTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls.clear();
    }
    // One frame with one fixed step, then a drawn frame.
    std::vector<std::string> FrameAndDraw() {
        calls.clear();
        engine->Step(engine->clock().fixedDeltaTime);
        { Engine::DrawScope drawing(*engine); }
        return calls;
    }
};

TEST_F(SystemOrderTest, MadeInAnyOrderTheyRunInTheOrderTheyDeclare) {
    engine->AddSystem<Poses>();
    engine->AddSystem<Audio>();
    engine->AddSystem<Input2>();
    engine->AddSystem<Tweens>();
    engine->AddSystem<Physics>();
    engine->AddSystem<Input1>();
    const std::vector<std::string> reversed = FrameAndDraw();

    engine.reset();
    SetUp();
    engine->AddSystem<Input1>();
    engine->AddSystem<Input2>();
    engine->AddSystem<Physics>();
    engine->AddSystem<Tweens>();
    engine->AddSystem<Audio>();
    engine->AddSystem<Poses>();
    const std::vector<std::string> inOrder = FrameAndDraw();

    EXPECT_EQ(reversed, inOrder);
    const std::vector<std::string> want = {
        "a.begin", "b.begin", "c.begin", "d.begin", "e.begin", "f.begin",  // input first
        "a.fixed", "b.fixed", "c.fixed", "d.fixed", "e.fixed", "f.fixed",  // one fixed step
        "a.after", "b.after", "c.after", "d.after", "e.after", "f.after", "a.end", "b.end", "c.end",
        "d.end", "e.end", "f.end", "a.draw", "b.draw", "c.draw", "d.draw", "e.draw", "f.draw",
        // Poses put back in the reverse of the order they were shown.
        "f.undraw", "e.undraw", "d.undraw", "c.undraw", "b.undraw", "a.undraw"};
    EXPECT_EQ(inOrder, want);
}

// Adds a system while the frame walks the systems (a store opened on first use).
template <class Added, FramePhase Phase, int Rank>
struct Adder final : EngineSystem {
    static constexpr SystemOrder kOrder{Phase, Rank};
    void BeginFrame() override {
        calls.push_back("adder.begin");
        if (!Engine::Current().GetSystem<Added>()) Engine::Current().AddSystem<Added>();
    }
};

// The walk over the frame's first phase, as the systems were driven.
std::vector<std::string> Begins() {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.ends_with(".begin")) out.push_back(c);
    calls.clear();
    return out;
}

TEST_F(SystemOrderTest, ASystemAddedDuringAWalkRunsAtItsPlaceFromThenOn) {
    // Ahead of the walk: it joins the walk under way.
    engine->AddSystem<Adder<Input2, FramePhase::Input, 1>>();
    engine->Step(0.001f);
    EXPECT_EQ(Begins(), (std::vector<std::string>{"adder.begin", "b.begin"}));

    // Behind it: nothing runs twice or is skipped; it takes its place from the next walk on.
    engine.reset();
    SetUp();
    engine->AddSystem<Input2>();
    engine->AddSystem<Adder<Input1, FramePhase::Input, 3>>();
    engine->Step(0.001f);
    EXPECT_EQ(Begins(), (std::vector<std::string>{"b.begin", "adder.begin"}));
    engine->Step(0.001f);
    EXPECT_EQ(Begins(), (std::vector<std::string>{"a.begin", "b.begin", "adder.begin"}));
}

}  // namespace
}  // namespace kolvant
