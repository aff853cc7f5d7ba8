// Text layout: rich-text tags, line breaks, wrapping, alignment.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/render/screen_draw.h"
#include "engine/render/text.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

TextStyle Style(TextAlignment a = TextAlignment::Center) {
    TextStyle s;
    s.fontSize = 40;
    s.alignment = a;
    return s;
}

using TextFitTest = testing::EngineTest;

TEST(TextLayoutTest, ColourTagsColourTheirCharactersOnly) {
    const auto l = LayoutText("ab<color=#19C39C>cd</color>e", Style(), {0, 0});
    ASSERT_EQ(l.plainText, "abcde");
    ASSERT_EQ(l.glyphs.size(), 5u);
    const Color tag = Color::FromBytes(0x19, 0xC3, 0x9C);
    for (const auto& g : l.glyphs) {
        const bool tagged = g.charIndex == 2 || g.charIndex == 3;
        EXPECT_EQ(g.color == tag, tagged) << g.charIndex;
    }
}

// Both styles draw from one texture (so their texts batch together), each glyph in a box of
// its own that holds its ink.
TEST(TextLayoutTest, BothStylesShareOneAtlasWithoutOverlapping) {
    TextStyle bold = Style();
    bold.fontStyle = FontStyle::Bold;
    const auto r = LayoutText("W", Style(), {0, 0});
    const auto b = LayoutText("W", bold, {0, 0});
    if (r.glyphs.empty()) GTEST_SKIP() << "no font";
    ASSERT_EQ(b.glyphs.size(), 1u);
    ASSERT_EQ(r.atlas, b.atlas);
    const GlyphQuad &gr = r.glyphs[0], &gb = b.glyphs[0];
    EXPECT_TRUE(gr.u1 <= gb.u0 || gb.u1 <= gr.u0 || gr.v1 <= gb.v0 || gb.v1 <= gr.v0);
    const Texture2D& t = *r.atlas;
    auto ink = [&](const GlyphQuad& g) {
        int most = 0;
        for (int y = static_cast<int>(g.v0 * t.height()); y < static_cast<int>(g.v1 * t.height());
             ++y)
            for (int x = static_cast<int>(g.u0 * t.width()); x < static_cast<int>(g.u1 * t.width());
                 ++x)
                most = std::max<int>(most,
                                     t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4 + 3]);
        return most;
    };
    EXPECT_GT(ink(gr), 200);
    EXPECT_GT(ink(gb), 200);
    // Bold strokes are wider: more of its box is ink.
    EXPECT_GT(gb.x1 - gb.x0, gr.x1 - gr.x0);
}

TEST(TextLayoutTest, NestedTagsAndTheTextAlphaCombine) {
    TextStyle s = Style();
    s.color = Color(1, 1, 1, 0.5f);
    const auto l = LayoutText("<color=#FF0000>a<color=#00FF00>b</color>c</color>", s, {0, 0});
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_EQ(l.glyphs[0].color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(l.glyphs[1].color, Color(0, 1, 0, 0.5f));
    EXPECT_EQ(l.glyphs[2].color, Color(1, 0, 0, 0.5f));
}

TEST(TextLayoutTest, MalformedTagsAreShownAsTyped) {
    for (const char* text :
         {"<color=red>x", "<color=#12>x", "<color=#GGGGGG>x", "a<b>c", "<color=#FF0000"}) {
        const auto l = LayoutText(text, Style(), {0, 0});
        EXPECT_EQ(l.plainText, text);
    }
    TextStyle plain = Style();
    plain.richText = false;
    EXPECT_EQ(LayoutText("<color=#FF0000>x</color>", plain, {0, 0}).plainText,
              "<color=#FF0000>x</color>");
}

TEST(TextLayoutTest, LineBreaksAndWrapping) {
    const auto two = LayoutText("first\nsecond<br>third", Style(), {0, 0});
    EXPECT_EQ(two.lineCount, 3);
    const auto one = LayoutText("first", Style(), {0, 0});
    EXPECT_GT(two.size.y, one.size.y * 2.5f);

    const float wordWidth = MeasureText("word", Style()).x;
    const auto wrapped = LayoutText("word word word", Style(), {wordWidth * 1.5f, 0});
    EXPECT_EQ(wrapped.lineCount, 3);
    for (const auto& g : wrapped.glyphs) EXPECT_LE(g.x1 - g.x0, wordWidth * 1.5f);
    // A single word wider than the box breaks inside the word instead of overflowing forever.
    const auto longWord = LayoutText("wwwwwwwwwwww", Style(), {wordWidth, 0});
    EXPECT_GT(longWord.lineCount, 1);
}

// A text keeps its layout's buffers from string to string: nothing of a longer or wrapped
// string may linger in a shorter one's layout.
TEST_F(TextFitTest, ARelaidTextHoldsOnlyItsNewString) {
    auto& text = GameObject::Create("score").AddComponent<Text>();
    text.fontSize = 40;
    text.rectSize = {MeasureText("word", Style()).x * 1.5f, 0};
    text.text = "word word <color=#FF0000>word</color>";
    EXPECT_EQ(text.Layout().lineCount, 3);
    EXPECT_EQ(text.Layout().glyphs.size(), 12u);
    text.text = "7";
    const TextLayout& l = text.Layout();
    EXPECT_EQ(l.plainText, "7");
    EXPECT_EQ(l.lineCount, 1);
    ASSERT_EQ(l.glyphs.size(), 1u);
    EXPECT_EQ(l.glyphs[0].codepoint, U'7');
    EXPECT_EQ(l.glyphs[0].color, Color::White());
    EXPECT_EQ(l.size, LayoutText("7", text.style(), text.rectSize).size);
}

TEST(TextLayoutTest, AlignmentPlacesLinesInTheBox) {
    const Vector2 box{1000, 400};
    auto left = LayoutText("hi", Style(TextAlignment::TopLeft), box);
    auto right = LayoutText("hi", Style(TextAlignment::BottomRight), box);
    auto centre = LayoutText("hi", Style(TextAlignment::Center), box);
    ASSERT_FALSE(left.glyphs.empty());
    EXPECT_NEAR(left.glyphs.front().x0, -500, 6);
    EXPECT_NEAR(right.glyphs.back().x1, 500, 8);
    EXPECT_GT(left.glyphs.front().y1, 150);
    EXPECT_LT(right.glyphs.front().y0, -150);
    const float mid = (centre.glyphs.front().x0 + centre.glyphs.back().x1) * 0.5f;
    EXPECT_NEAR(mid, 0, 6);
}

TEST(TextLayoutTest, SizeScalesWithTheFontSize) {
    TextStyle small = Style(), big = Style();
    big.fontSize = 80;
    const Vector2 a = MeasureText("Score 120", small), b = MeasureText("Score 120", big);
    EXPECT_NEAR(b.x, a.x * 2, a.x * 0.05f);
    EXPECT_NEAR(b.y, a.y * 2, a.y * 0.05f);
}

// A text with a smallest size shrinks to its box before it wraps, and no further than that size.
TEST_F(TextFitTest, ALineTooWideShrinksToItsBoxDownToTheSmallestSize) {
    Text& t = GameObject::Create("Name").AddComponent<Text>();
    t.fontSize = 48;
    t.minFontSize = 30;
    t.text = "Player_225621 (YOU)";
    const float natural = MeasureText(t.text, t.style()).x;
    struct Case {
        float box;
        float size;  // at most, and not much less
        int lines;
    };
    const Case cases[] = {
        {natural * 1.2f, 48, 1},   // fits: untouched
        {natural * 0.75f, 36, 1},  // set smaller, on one line
        {natural * 0.5f, 30, 2},   // as small as allowed, then wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        t.rectSize = {c.box, 100};
        const float size = t.FittedStyle(t.rectSize).fontSize;
        EXPECT_LE(size, c.size + 0.01f);
        EXPECT_GE(size, c.size * 0.9f);
        EXPECT_EQ(t.Layout().lineCount, c.lines);
    }
    t.minFontSize = 0;  // without it the text wraps at its own size
    t.rectSize = {natural * 0.75f, 100};
    EXPECT_EQ(t.FittedStyle(t.rectSize).fontSize, 48);
    EXPECT_EQ(t.Layout().lineCount, 2);
}

// Larger interface text grows a canvas text as far as its box allows, never into more lines;
// world text keeps its size.
TEST_F(TextFitTest, LargerCanvasTextGrowsInsideItsBoxOnly) {
    Text& t = GameObject::Create("Label").AddComponent<Text>();
    t.worldSpace = false;
    t.fontSize = 40;
    t.text = "Best : 120";
    const Vector2 natural = MeasureText(t.text, t.style());
    struct Case {
        Vector2 box;
        float least, most;
    };
    const Case cases[] = {
        {natural * 2.0f, 52, 52.01f},                    // room to spare: the whole 1.3 times
        {{natural.x * 1.15f, natural.y * 2}, 44, 46},    // as wide as the box lets it
        {{natural.x * 2, natural.y * 1.1f}, 42, 44.5f},  // as tall as the box lets it
        {{natural.x * 2, natural.y * 0.9f}, 40, 40.5f},  // already over its box: as it was
    };
    Text::SetCanvasScale(1.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.x);
        t.rectSize = c.box;
        const float size = t.Layout().size.y / MeasureText(t.text, t.style()).y * t.fontSize;
        EXPECT_GE(size, c.least);
        EXPECT_LE(size, c.most);
        EXPECT_EQ(t.Layout().lineCount, 1);
    }
    t.worldSpace = true;
    t.rectSize = natural * 2.0f;
    EXPECT_EQ(t.FittedStyle(t.rectSize).fontSize, 40);
    Text::SetCanvasScale(1);
    t.worldSpace = false;
    EXPECT_EQ(t.FittedStyle(t.rectSize).fontSize, 40);
}

TEST(ScreenDrawListTest, ClipsNestAndEmptyDrawsAreDropped) {
    ScreenDrawList list;
    list.BeginCanvas({1080, 2340});
    list.PushClip({0, 0, 500, 500});
    list.PushClip({250, 250, 500, 500});
    list.DrawRect({0, 0, 100, 100}, Color::White());
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].clip, (ScreenRect{250, 250, 250, 250}));
    list.PopClip();
    list.PopClip();
    list.PopClip();  // one too many is harmless
    list.DrawRect({0, 0, 0, 10}, Color::White());
    EXPECT_EQ(list.commands().size(), 1u);
    list.DrawText(LayoutText("ok", TextStyle{}, {200, 60}), {10, 10, 200, 60});
    ASSERT_EQ(list.commands().size(), 2u);
    EXPECT_FALSE(list.commands()[1].clipped);
    EXPECT_EQ(list.commands()[1].glyphCount, 2u);
}

}  // namespace
}  // namespace kolvant
