// Glyph atlas (SDL2_ttf) and the rich-text layout shared by world and canvas text.
#include "engine/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/log.h"

namespace kolvant {

namespace {

// Rasterises glyphs on demand into one texture shared by both font styles and turns strings into
// positioned, coloured glyph quads. A layout parses the text into chars and line ranges, wraps
// those ranges if asked, measures them, then places quads around a box centred on the origin with
// y upwards. Parsing, wrapping and measuring work in per-thread scratch buffers that the next
// layout or measure overwrites, so results must be read or copied before then. Text fits its font
// size by measuring repeatedly, then keeps the finished layout until a compared input changes.
constexpr int kAtlasSize = 1024;  // each style's square of the shared texture
// Both styles share one texture, regular below and bold above, so texts of either draw in
// one batch.
constexpr int kTextureHeight = 2 * kAtlasSize;
// Glyphs are rasterised once at this size, and Lay scales them: a text of font size 32 uses a
// factor of 0.5.
constexpr int kBaseSize = 64;

const char* FontPath(FontStyle style) {
    return style == FontStyle::Bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Decodes one UTF-8 sequence; invalid bytes come out as U+FFFD, one byte each.
char32_t DecodeUtf8(const std::string& s, size_t& i) {
    // Needs i < s.size(). The cast to unsigned matters because a plain char may be signed, which
    // would make the range test below wrong for bytes from 0x80 up.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Checks the bound as well as the 10xxxxxx pattern, so a sequence cut off by the end of the
    // string is rejected without reading past it.
    auto cont = [&](size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Two bytes carry 5 + 6 bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Masking with 0x3F also
    // removes the bits a signed char gains when widened.
    if ((b0 & 0xE0) == 0xC0 && cont(i + 1)) {
        char32_t c = ((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return c;
    }
    if ((b0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        char32_t c = ((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        i += 3;
        return c;
    }
    if ((b0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        char32_t c = ((b0 & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                     (s[i + 3] & 0x3F);
        i += 4;
        return c;
    }
    // Steps over the lead byte alone, so decoding resumes at the very next byte: E2 41 yields
    // U+FFFD and then 'A'.
    ++i;
    return 0xFFFD;
}

// The reverse of DecodeUtf8: 0xE9 becomes C3 A9. A byte that was decoded to U+FFFD is written as
// three bytes, so the plain text can be longer than its source.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

struct FontAtlas::Impl {
    TTF_Font* font = nullptr;
    // Glyphs by code point, including fallbacks and blanks. References handed out by GetGlyph stay
    // valid as more are added, because unordered_map does not move its elements when it rehashes.
    std::unordered_map<char32_t, Glyph> glyphs;
    // Glyphs fill rows from left to right; rowHeight is the tallest glyph of the current row and
    // sets where the next row starts. The pen is relative to this style's own square and leaves a
    // one-texel gap between glyphs, so neighbours don't bleed in when sampled.
    int penX = 1, penY = 1, rowHeight = 0;
    int top = 0;  // the first texture row (from the top) of this style's square
    Glyph missing{0, 0, 0, 0, 0, 0, 0, 0, 0, false};
};

// The first call for either style builds both atlases, since both statics are initialised before
// the choice is made.
FontAtlas& FontAtlas::Get(FontStyle style) {
    static FontAtlas regular(FontStyle::Regular);
    static FontAtlas bold(FontStyle::Bold);
    return style == FontStyle::Bold ? bold : regular;
}

FontAtlas::FontAtlas(FontStyle style) : impl_(std::make_unique<Impl>()) {
    // A function-level static, so whichever style is constructed first creates the texture and the
    // other one reuses it.
    static const TexturePtr shared =
        std::make_shared<Texture2D>(kAtlasSize, kTextureHeight, "font");
    texture_ = shared;
    impl_->top = style == FontStyle::Bold ? kAtlasSize : 0;
    baseSize_ = kBaseSize;
    // The second atlas finds the library already initialised and skips this. On either failure
    // below, ok_ is not set and the atlas hands out the missing glyph and zero kerning.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error("Font library unavailable: {}", TTF_GetError());
        return;
    }
    impl_->font = TTF_OpenFont(FontPath(style), kBaseSize);
    if (!impl_->font) {
        Log::Error("Font not found: {}", FontPath(style));
        return;
    }
    ascent_ = static_cast<float>(TTF_FontAscent(impl_->font));
    descent_ = static_cast<float>(TTF_FontDescent(impl_->font));
    lineSkip_ = static_cast<float>(TTF_FontLineSkip(impl_->font));
    // Must come before the loop: GetGlyph returns the missing glyph while ok_ is false, so nothing
    // would be rasterised.
    ok_ = true;
    // Rasterises printable ASCII up front, including the '?' that stands in for characters the
    // font lacks.
    for (char32_t c = 32; c < 127; ++c) GetGlyph(c);
}

// Runs during static destruction. The font is closed only while the library is still initialised,
// as TTF_CloseFont must not be called after TTF_Quit.
FontAtlas::~FontAtlas() {
    // Fonts live until exit; TTF_Quit is left to process teardown.
    if (impl_->font && TTF_WasInit()) TTF_CloseFont(impl_->font);
}

// In base-size pixels, like the glyph advances; callers multiply by the layout's scale.
float FontAtlas::Kerning(char32_t a, char32_t b) const {
    if (!ok_) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(impl_->font, a, b));
}

const FontAtlas::Glyph& FontAtlas::GetGlyph(char32_t cp) {
    if (!ok_) return impl_->missing;
    // Fallback and blank glyphs are found here too, so a failed character is not tried again.
    if (auto it = impl_->glyphs.find(cp); it != impl_->glyphs.end()) return it->second;
    Glyph g{0, 0, 0, 0, 0, 0, 0, static_cast<int>(ascent_), 0, false};
    int minx, maxx, miny, maxy, advance;
    if (!TTF_GlyphIsProvided32(impl_->font, cp) ||
        TTF_GlyphMetrics32(impl_->font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) {
        // Not in the font: fall back to '?' so the text keeps its shape.
        if (cp != U'?') return impl_->glyphs[cp] = GetGlyph(U'?');
        // '?' itself is absent from the font. Returning here is what ends the recursion above.
        return impl_->missing;
    }
    g.advance = advance;
    g.valid = true;
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(impl_->font, cp, SDL_Color{255, 255, 255, 255});
    // RGBA32 fixes the byte order in memory as R, G, B, A on any platform, which lets the copy
    // below read coverage from byte 3 of each pixel.
    SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (s && s->w > 0 && s->h > 0) {
        // Starts a new row when the glyph and its gap don't fit. At penX 1000 a glyph 23 wide
        // still fits (1024), while one 24 wide (1025) wraps.
        if (impl_->penX + s->w + 1 > kAtlasSize) {
            impl_->penX = 1;
            impl_->penY += impl_->rowHeight + 1;
            impl_->rowHeight = 0;
        }
        // Tested against the height of one style's square, not the whole texture, so regular
        // glyphs can't run into the bold half.
        if (impl_->penY + s->h + 1 <= kAtlasSize) {
            const int x0 = impl_->penX, y0 = impl_->top + impl_->penY;
            uint8_t* dst = texture_->data();
            for (int y = 0; y < s->h; ++y) {
                // Rows are stepped by pitch, which may be larger than width times 4 because
                // surfaces can pad their rows.
                const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
                // Atlas rows run bottom-up: the glyph's top row goes highest.
                const int ay = kTextureHeight - 1 - (y0 + y);
                for (int x = 0; x < s->w; ++x) {
                    uint8_t* p = dst + (static_cast<size_t>(ay) * kAtlasSize + x0 + x) * 4;
                    // White texels with the coverage in alpha, so the colour comes from the quad
                    // and one glyph serves text of any colour.
                    p[0] = p[1] = p[2] = 255;
                    p[3] = row[x * 4 + 3];
                }
            }
            texture_->MarkChanged();
            g.width = s->w;
            g.height = s->h;
            g.minX = 0;
            g.maxY = static_cast<int>(ascent_);  // the glyph surface's top is the ascent line
            g.u0 = static_cast<float>(x0) / kAtlasSize;
            g.u1 = static_cast<float>(x0 + s->w) / kAtlasSize;
            // v runs upwards, so it is measured from the texture's bottom. The first regular row
            // (y0 = 1) has v1 = 2047/2048 and the first bold row (y0 = 1025) has 1023/2048:
            // regular takes the upper half of v, bold the lower.
            g.v1 = static_cast<float>(kTextureHeight - y0) / kTextureHeight;
            g.v0 = static_cast<float>(kTextureHeight - (y0 + s->h)) / kTextureHeight;
            impl_->penX += s->w + 1;
            impl_->rowHeight = std::max(impl_->rowHeight, s->h);
        } else {
            // The glyph is still cached with its advance but zero width, so the text keeps its
            // spacing, Lay emits no quad, and the warning comes once per character and style.
            Log::Warning("Glyph atlas is full; further characters are drawn blank");
        }
    }
    if (s) SDL_FreeSurface(s);
    return impl_->glyphs[cp] = g;
}

namespace {

struct Char {
    char32_t cp;
    Color color;
    int index;  // in the plain text
};

// On success `end` is the index just past '>'. On failure `end` is left unset and the caller
// treats '<' as an ordinary character, so a malformed tag shows up as text.
bool ParseColorTag(const std::string& s, size_t at, size_t& end, Color& out) {
    // <color=#RRGGBB> or <color=#RRGGBBAA>, optionally quoted.
    static constexpr const char* kOpen = "<color=";
    if (s.compare(at, 7, kOpen) != 0) return false;
    size_t close = s.find('>', at);
    if (close == std::string::npos) return false;
    std::string value = s.substr(at + 7, close - at - 7);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    if (value.empty() || value[0] != '#') return false;
    if (value.size() != 7 && value.size() != 9) return false;
    if (!Color::TryParseHtml(value.c_str(), out)) return false;
    end = close + 1;
    return true;
}

// A run of chars, [begin, end) of the scratch's chars.
struct Range {
    uint32_t begin, end;
};

// Buffers a layout works in, kept from call to call so laying out allocates nothing once
// they have grown.
struct Scratch {
    std::vector<Char> chars;
    std::vector<Range> lines, wrapped;
    std::vector<float> widths;
    std::vector<Color> colors;
    TextLayout measured;
};
// One scratch per thread. Lay and Measure on the same thread share it, so neither may run in the
// middle of the other's use of it.
Scratch& Local() {
    thread_local Scratch scratch;
    return scratch;
}

// Splits the text into lines of chars at "\n" and <br>; the plain text too when `plain`.
void ParseLines(const std::string& text, const TextStyle& style, Scratch& w, std::string* plain) {
    w.chars.clear();
    w.lines.clear();
    // Starting with one line means there is at least one even for empty text, which Lay relies on
    // when it computes lines.size() - 1.
    w.lines.push_back({0, 0});
    // The bottom of the colour stack is the style's own colour; it is never popped, so back() is
    // valid throughout.
    w.colors.assign(1, style.color);
    // Closes the current line and opens the next at the same char. "a\nb" gives the ranges [0,1)
    // and [1,2); the break itself is not stored as a char.
    auto breakLine = [&] {
        const auto at = static_cast<uint32_t>(w.chars.size());
        w.lines.back().end = at;
        w.lines.push_back({at, at});
    };
    // Counts code points of the plain text, not bytes of the source: tags add nothing, while a
    // break adds one. In "a\nb" the 'b' is char 1 but has index 2.
    int index = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (style.richText && text[i] == '<') {
            size_t end;
            Color c;
            if (ParseColorTag(text, i, end, c)) {
                // A tag with alpha 0.5 in a text with alpha 0.5 is drawn at 0.25.
                c.a *= style.color.a;  // the text's own alpha still fades tagged runs
                w.colors.push_back(c);
                i = end;
                continue;
            }
            if (text.compare(i, 8, "</color>") == 0) {
                // A closing tag without an opening one is swallowed but leaves the base colour in
                // place.
                if (w.colors.size() > 1) w.colors.pop_back();
                i += 8;
                continue;
            }
            if (text.compare(i, 4, "<br>") == 0) {
                breakLine();
                if (plain) *plain += '\n';
                ++index;
                i += 4;
                continue;
            }
        }
        const char32_t cp = DecodeUtf8(text, i);
        if (plain) AppendUtf8(*plain, cp);
        if (cp == U'\n') {
            breakLine();
        } else if (cp != U'\r') {
            w.chars.push_back({cp, w.colors.back(), index});
        }
        ++index;
    }
    w.lines.back().end = static_cast<uint32_t>(w.chars.size());
}

// Width of a range in base-size pixels. Kerning is added only between pairs inside the range,
// matching how Lay steps x when it places the glyphs.
float Advance(FontAtlas& font, const std::vector<Char>& chars, Range r) {
    float w = 0;
    for (size_t k = r.begin; k < r.end; ++k) {
        w += static_cast<float>(font.GetGlyph(chars[k].cp).advance);
        if (k + 1 < r.end) w += font.Kerning(chars[k].cp, chars[k + 1].cp);
    }
    return w;
}

// Splits a line at spaces (or inside a word too long to fit) so no piece exceeds maxWidth
// (base-size pixels), appending the pieces to `out`. Spaces at a break are dropped.
void Wrap(FontAtlas& font, const std::vector<Char>& chars, Range line, float maxWidth,
          std::vector<Range>& out) {
    const size_t before = out.size();
    uint32_t start = line.begin;
    while (start < line.end) {
        size_t lastSpace = std::string::npos;
        float w = 0;
        uint32_t k = start;
        for (; k < line.end; ++k) {
            const float adv = static_cast<float>(font.GetGlyph(chars[k].cp).advance);
            if (chars[k].cp == U' ') lastSpace = k;
            // k > start guarantees at least one char per piece, so the outer loop moves on even if
            // a single glyph is wider than the box. Spaces never cause a break; they may hang over
            // the edge.
            if (w + adv > maxWidth && k > start && chars[k].cp != U' ') break;
            w += adv;
        }
        if (k >= line.end) {
            out.push_back({start, line.end});
            break;
        }
        // With advances of 10 and maxWidth 35, "ab cd" stops at 'c' (40) and cuts at the space:
        // [0,2), then [3,5). If there is no space after the start, the word is cut at the char
        // that didn't fit.
        const uint32_t cut = (lastSpace != std::string::npos && lastSpace > start)
                                 ? static_cast<uint32_t>(lastSpace)
                                 : k;
        out.push_back({start, cut});
        start = cut;
        while (start < line.end && chars[start].cp == U' ') ++start;
    }
    // Reached for an empty line, which must still produce a piece or blank lines would vanish from
    // wrapped text.
    if (out.size() == before) out.push_back({line.begin, line.begin});
}

// Lays `text` out into `layout`, reusing its buffers; without `place`, only its size and line
// count (for measuring).
void Lay(const std::string& text, const TextStyle& style, Vector2 boxSize, TextLayout& layout,
         bool place) {
    Scratch& w = Local();
    layout.glyphs.clear();
    layout.plainText.clear();
    if (place) {
        // Room from the first layout on, so a score or a timer that gains a digit in play
        // allocates nothing.
        layout.glyphs.reserve(std::max(kTextLayoutRoom, text.size()));
        layout.plainText.reserve(std::max(kTextLayoutRoom, text.size()));
    }
    layout.size = {0, 0};
    layout.lineCount = 0;
    FontAtlas& font = FontAtlas::Get(style.fontStyle);
    layout.atlas = font.texture();
    ParseLines(text, style, w, place ? &layout.plainText : nullptr);
    // The plain text and atlas are already set at this point, but size and line count stay zero
    // and there are no quads.
    if (!font.ok() || style.fontSize <= 0) return;
    const float scale = style.fontSize / font.baseSize();

    const bool wrap = style.wordWrap && boxSize.x > 0;
    std::vector<Range>& lines = wrap ? w.wrapped : w.lines;
    if (wrap) {
        w.wrapped.clear();
        // The box width is converted to base-size pixels, the unit Wrap measures in: 200 units at
        // font size 32 become 400.
        for (const Range& l : w.lines) Wrap(font, w.chars, l, boxSize.x / scale, w.wrapped);
    }
    layout.lineCount = static_cast<int>(lines.size());
    const float lineHeight = font.lineSkip() * scale + style.lineSpacing;
    // TTF_FontDescent is negative below the baseline, so subtracting it adds the descent to the
    // height.
    const float fontHeight = (font.ascent() - font.descent()) * scale;
    // Only the steps between lines use lineHeight, so a single line is exactly fontHeight tall and
    // line spacing has no effect on it.
    const float blockHeight = fontHeight + lineHeight * static_cast<float>(lines.size() - 1);

    w.widths.clear();
    float maxWidth = 0;
    for (const Range& l : lines) {
        w.widths.push_back(Advance(font, w.chars, l) * scale);
        maxWidth = std::max(maxWidth, w.widths.back());
    }
    layout.size = {maxWidth, blockHeight};
    if (!place) return;
    // A box side of zero or less means no fixed size: the text's own extent is used, which centres
    // the block on the origin.
    const float boxW = boxSize.x > 0 ? boxSize.x : maxWidth;
    const float boxH = boxSize.y > 0 ? boxSize.y : blockHeight;

    // Relies on the alignment values running row by row, three to a row: value 5 is column 2, row
    // 1, so right and middle. Reordering them would break this.
    const int column = static_cast<int>(style.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(style.alignment) / 3;     // 0 top, 1 middle, 2 bottom
    // For a box 100 high and a block 40 high, top is 50, 20 or -10; in the last case the block
    // ends at -50, the box's lower edge.
    float top;  // y of the block's top edge, box centre at 0
    if (row == 0)
        top = boxH * 0.5f;
    else if (row == 1)
        top = blockHeight * 0.5f;
    else
        top = -boxH * 0.5f + blockHeight;

    for (size_t li = 0; li < lines.size(); ++li) {
        const Range l = lines[li];
        float x;
        if (column == 0)
            x = -boxW * 0.5f;
        else if (column == 1)
            x = -w.widths[li] * 0.5f;
        else
            x = boxW * 0.5f - w.widths[li];
        const float ascentLine = top - lineHeight * static_cast<float>(li);
        for (size_t k = l.begin; k < l.end; ++k) {
            const Char& ch = w.chars[k];
            const auto& g = font.GetGlyph(ch.cp);
            // Spaces and blank glyphs get no quad but still advance x, so quads can be fewer than
            // characters; charIndex is what links a quad to the plain text.
            if (g.width > 0 && ch.cp != U' ') {
                GlyphQuad q;
                q.x0 = x + static_cast<float>(g.minX) * scale;
                q.x1 = q.x0 + static_cast<float>(g.width) * scale;
                q.y1 = ascentLine;
                q.y0 = ascentLine - static_cast<float>(g.height) * scale;
                q.u0 = g.u0;
                q.u1 = g.u1;
                q.v0 = g.v0;
                q.v1 = g.v1;
                q.color = ch.color;
                q.charIndex = ch.index;
                q.codepoint = ch.cp;
                layout.glyphs.push_back(q);
            }
            x += static_cast<float>(g.advance) * scale;
            if (k + 1 < l.end) x += font.Kerning(ch.cp, w.chars[k + 1].cp) * scale;
        }
    }
}

// The size and line count of a layout, in a buffer kept for measuring: read them before the
// next measure.
const TextLayout& Measure(const std::string& text, const TextStyle& style, Vector2 boxSize) {
    TextLayout& m = Local().measured;
    Lay(text, style, boxSize, m, false);
    return m;
}

}  // namespace

TextLayout LayoutText(const std::string& text, const TextStyle& style, Vector2 boxSize) {
    TextLayout layout;
    Lay(text, style, boxSize, layout, true);
    return layout;
}

Vector2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth) {
    return Measure(text, style, {maxWidth, 0}).size;
}

// Layout compares these fields one by one against its cached copy, so a field added here must be
// added there as well or changing it won't refresh the layout.
TextStyle Text::style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.fontStyle = fontStyle;
    s.alignment = alignment;
    s.color = color;
    s.richText = richText;
    s.wordWrap = wordWrap;
    s.lineSpacing = lineSpacing;
    return s;
}

namespace {
// Shared by all Text objects. Each layout remembers the scale it was made with, so a change takes
// effect at the next Layout call.
float canvasScale = 1;

// The largest size up to `scale` times the style's at which the text keeps its lines and stays
// inside the box (or inside what it already took, for a text that overflowed it).
TextStyle Grown(const std::string& text, TextStyle s, Vector2 box, float scale) {
    const float base = s.fontSize;
    // `own` refers to the shared measuring buffer, which fits() overwrites. The values needed from
    // it are copied out before the first trial.
    const TextLayout& own = Measure(text, s, {box.x, 0});
    const int ownLines = own.lineCount;
    const float maxWidth = std::max(box.x, own.size.x);
    const float maxHeight = box.y > 0 ? std::max(box.y, own.size.y) : 0;
    // Leaves the tried size in s, which is why s can be returned straight after a successful first
    // trial.
    auto fits = [&](float size) {
        s.fontSize = size;
        const TextLayout& l = Measure(text, s, {box.x, 0});
        return l.lineCount <= ownLines && l.size.x <= maxWidth + 0.5f &&
               (maxHeight <= 0 || l.size.y <= maxHeight + 0.5f);
    };
    if (fits(base * scale)) return s;
    float lo = base, hi = base * scale;
    // Six halvings narrow the range to 1/64 of its width: from 20 to 40, to about 0.3. `lo` starts
    // at the original size, which fits by definition, and moves only to sizes that fit.
    for (int i = 0; i < 6; ++i) {
        const float mid = (lo + hi) * 0.5f;
        (fits(mid) ? lo : hi) = mid;
    }
    // Needed because the last trial may have failed and left its size in s.
    s.fontSize = lo;
    return s;
}
}  // namespace

void Text::SetCanvasScale(float scale) {
    // Never below 1, so the canvas scale can enlarge text but not shrink it.
    canvasScale = std::max(1.0f, scale);
}

float Text::CanvasScale() {
    return canvasScale;
}

TextStyle Text::FittedStyle(Vector2 box) const {
    TextStyle s = style();
    if (minFontSize > 0 && box.x > 0 && !text.empty()) {
        // Line count without wrapping, so explicit breaks don't count as a reason to shrink; only
        // extra lines caused by the box width do.
        const int ownLines = Measure(text, s, {0, 0}).lineCount;
        auto wraps = [&] { return Measure(text, s, {box.x, 0}).lineCount > ownLines; };
        if (wraps()) {
            // First guess from the widths, then smaller steps: advances and ink differ a little.
            const float floor = std::min(minFontSize, s.fontSize);
            // Width is roughly proportional to font size: size 40 measuring 500 in a box of 400
            // gives 32. The result never drops below the floor.
            s.fontSize = std::max(floor, s.fontSize * box.x / MeasureText(text, s).x);
            for (int i = 0; i < 8 && s.fontSize > floor && wraps(); ++i)
                s.fontSize = std::max(floor, s.fontSize * 0.97f);
            return s;
        }
    }
    // Reached only when no shrinking was needed, so a text is either shrunk or grown, not both.
    if (!worldSpace && canvasScale > 1 && box.x > 0 && !text.empty())
        return Grown(text, s, box, canvasScale);
    return s;
}

const TextLayout& Text::Layout() const {
    const TextStyle s = style();
    const bool same = cacheValid_ && cacheText_ == text && cacheBox_ == rectSize &&
                      cacheMinFontSize_ == minFontSize && cacheCanvasScale_ == canvasScale &&
                      cacheStyle_.fontSize == s.fontSize && cacheStyle_.fontStyle == s.fontStyle &&
                      cacheStyle_.alignment == s.alignment && cacheStyle_.color == s.color &&
                      cacheStyle_.richText == s.richText && cacheStyle_.wordWrap == s.wordWrap &&
                      cacheStyle_.lineSpacing == s.lineSpacing;
    if (!same) {
        // FittedStyle uses the same scratch buffers, but as an argument it finishes before Lay
        // begins. The result goes to cache_, which later measuring doesn't touch.
        Lay(text, FittedStyle(rectSize), rectSize, cache_, true);
        cacheText_ = text;
        // Stores the style as set, not the fitted one; comparing with the fitted size would miss
        // the cache whenever fitting had changed it.
        cacheStyle_ = s;
        cacheBox_ = rectSize;
        cacheMinFontSize_ = minFontSize;
        cacheCanvasScale_ = canvasScale;
        cacheValid_ = true;
    }
    return cache_;
}

// Measures at the font size as set, without the shrinking or canvas growth that Layout applies.
Vector2 Text::GetPreferredValues(float maxWidth) const {
    return MeasureText(text, style(), maxWidth);
}

}  // namespace kolvant
