// Text: a component holding a string with <color=#RRGGBB>…</color> tags and line breaks, laid
// out from a glyph atlas. The same layout serves world space (the renderer draws it at the
// object's transform) and the UI canvas (the canvas draws it through ScreenDrawList).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace kolvant {

enum class FontStyle { Regular, Bold };

enum class TextAlignment {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

/// One glyph placed by a layout. Units are font pixels; the origin is the centre of the text
/// box, y up. uv is in the atlas texture (v up).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    Color color;
    int charIndex;  // index of the character in the tag-free text
    char32_t codepoint;
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    std::string plainText;  // the text without tags
    Vector2 size{0, 0};     // extent of the laid-out lines
    int lineCount = 0;
    TexturePtr atlas;
};

/// A glyph atlas of one style, rendered with the DejaVu font at a base size and scaled to any
/// font size. Glyphs missing from the atlas are added when first laid out. The styles' atlases
/// are parts of one texture.
class FontAtlas {
public:
    static FontAtlas& Get(FontStyle style);
    /// False when the font file or the font library is unavailable (texts then lay out empty).
    bool ok() const { return ok_; }
    const TexturePtr& texture() const { return texture_; }

    struct Glyph {
        float u0, v0, u1, v1;
        int width, height;  // of the bitmap, base-size pixels
        int minX, maxY;     // bearing: left edge and top edge from the baseline
        int advance;
        bool valid;
    };
    const Glyph& GetGlyph(char32_t codepoint);
    float baseSize() const { return baseSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative, below the baseline
    float lineSkip() const { return lineSkip_; }
    float Kerning(char32_t a, char32_t b) const;

    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

private:
    explicit FontAtlas(FontStyle style);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    TexturePtr texture_;
    float baseSize_ = 64, ascent_ = 0, descent_ = 0, lineSkip_ = 0;
};

/// Lays out `text` in a box of `boxSize` (a zero width means no wrapping and a box that fits
/// the text). Rich-text colour tags apply when `richText`; unknown or malformed tags are shown
/// as typed. "\n" and <br> break lines.
struct TextStyle {
    float fontSize = 44;
    FontStyle fontStyle = FontStyle::Regular;
    TextAlignment alignment = TextAlignment::Center;
    Color color = Color::White();
    bool richText = true;
    bool wordWrap = true;
    float lineSpacing = 0;  // extra space between lines, in font pixels at this size
};
TextLayout LayoutText(const std::string& text, const TextStyle& style, Vector2 boxSize);
/// Width and height the text needs, unwrapped (or wrapped at `maxWidth` when > 0).
Vector2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth = 0);

/// Characters a laid-out text has room for from the start, so growing to it allocates nothing.
inline constexpr size_t kTextLayoutRoom = 48;

class Text : public Component {
public:
    // The room is made with the text, not at its first drawing: a panel's texts are first laid
    // out when it shows, in play. Defined here so the layout alone links without the engine.
    Text() {
        cache_.glyphs.reserve(kTextLayoutRoom);
        cache_.plainText.reserve(kTextLayoutRoom);
        cacheText_.reserve(kTextLayoutRoom);
    }

    std::string text;
    float fontSize = 44;
    FontStyle fontStyle = FontStyle::Regular;
    TextAlignment alignment = TextAlignment::Center;
    Color color = Color::White();
    bool richText = true;
    bool wordWrap = true;
    float lineSpacing = 0;
    /// > 0: text wider than its box is set smaller, down to this size, before it wraps (for
    /// names and other texts of any length in a fixed box).
    float minFontSize = 0;
    /// The text box, in font pixels; a zero width fits the text.
    Vector2 rectSize{0, 0};

    /// True: drawn by the world renderer at this transform, `worldUnitsPerPixel` world units
    /// per font pixel. A UI canvas that draws the text itself sets this false.
    bool worldSpace = true;
    float worldUnitsPerPixel = 0.01f;
    int sortingLayer = 0;
    int sortingOrder = 0;

    /// Canvas texts (not world ones) are set up to `scale` times their size where their box
    /// leaves room, never wrapping into more lines or growing past the box: larger text that
    /// keeps every layout as it was. 1 by default; for the whole process.
    static void SetCanvasScale(float scale);
    static float CanvasScale();

    void SetText(std::string value) { text = std::move(value); }
    TextStyle style() const;
    /// The style as laid out in a box of `box`: smaller when minFontSize lets it fit.
    TextStyle FittedStyle(Vector2 box) const;
    /// The current layout; recomputed only when a field changed.
    const TextLayout& Layout() const;
    /// Size the text would take unwrapped (or wrapped at maxWidth), in font pixels.
    Vector2 GetPreferredValues(float maxWidth = 0) const;
    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    mutable TextLayout cache_;
    mutable std::string cacheText_;
    mutable TextStyle cacheStyle_;
    mutable Vector2 cacheBox_{-1, -1};
    mutable float cacheMinFontSize_ = 0;
    mutable float cacheCanvasScale_ = 1;
    mutable bool cacheValid_ = false;
};

}  // namespace kolvant
