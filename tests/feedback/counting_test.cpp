/*
 * Checks how a counter writes its number into the label on the same object, as plain digits or as
 * a duration.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/text.h"
#include "feedback/counting.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

TEST(FormatTime, LeavesOutZeroPartsAndNeverCapsHours) {
    // 3601 has no minutes and 7260 no seconds, so a zero part can drop out in the middle or at the
    // end.
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {{0, "0s"},          {59, "59s"},     {60, "1m"},      {61, "1m 1s"}, {3600, "1h"},
                 {3661, "1h 1m 1s"}, {7260, "2h 1m"}, {3601, "1h 1s"}, {90000, "25h"}};
    for (const Case& c : cases) EXPECT_EQ(Counting::FormatTime(c.seconds), c.text) << c.seconds;
}

class CountingTest : public testing::EngineTest {};

TEST_F(CountingTest, WritesPlainNumbersOrDurations) {
    GameObject& object = GameObject::Create("Score");
    Text& text = object.AddComponent<Text>();
    // Set before Counting is added, so the change back to 44 can be seen.
    text.fontSize = 90;
    Counting& counting = object.AddComponent<Counting>();
    EXPECT_EQ(counting.Text.get(), &text);
    EXPECT_FLOAT_EQ(text.fontSize, 44);  // enabling restores the label's own size

    counting.JustUpdateText(1234, false);
    EXPECT_EQ(text.text, "1234");
    counting.JustUpdateText(-7, false);
    EXPECT_EQ(text.text, "-7");
    counting.JustUpdateText(3661, true);
    EXPECT_EQ(text.text, "1h 1m 1s");
    EXPECT_TRUE(counting.IsTimeFormat);
    EXPECT_EQ(counting.Value(), 3661);

    // Stores the number only; the label keeps its text until it is updated.
    counting.SetValue(5);
    EXPECT_EQ(text.text, "1h 1m 1s");
}

}  // namespace
}  // namespace kolvant
