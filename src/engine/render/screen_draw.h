// Screen-space drawing for the UI canvas: rectangles (plain, rounded, sprite-shaped or
// textured, with fill modes), text runs from a Text layout, and a clip-rectangle stack.
// Commands are recorded into a ScreenDrawList on the CPU and drawn by the back end after the
// world and its post effects, in recording order (later commands on top). Recording needs no
// GL, so UI code can be tested headless by reading the commands back.
//
// Coordinates are canvas units with the origin at the bottom-left corner, y up. A canvas maps
// its whole size onto the framebuffer: BeginCanvas({1080, 2340}) on a 540 × 1170 window draws
// at half scale.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"

namespace kolvant {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    /// The overlap of two rectangles (zero size when they do not meet).
    static ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b);
    bool operator==(const ScreenRect&) const = default;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

/// Where a fill starts. Horizontal: Left or Right. Vertical: Bottom or Top. Radial360: the
/// edge the sweep starts from (Bottom, Right, Top, Left).
enum class FillOrigin { Left = 0, Right = 1, Bottom = 2, Top = 3 };

struct ScreenQuad {
    ScreenRect rect;
    Color color = Color::White();
    /// Rounded corners in canvas units (0: square corners). Ignored for textured sprites.
    float cornerRadius = 0;
    /// Null: a plain or rounded rectangle. Otherwise the sprite's shape or texture, stretched
    /// over the rect.
    SpritePtr sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1 of the rect (or of the full turn) that is shown
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;  // Radial360 only
    /// Degrees counter-clockwise about the rect's centre.
    float rotation = 0;
};

struct ScreenCommand {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    ScreenQuad quad;          // Kind::Quad
    uint32_t firstGlyph = 0;  // Kind::Text: glyphs()[firstGlyph, firstGlyph + glyphCount)
    uint32_t glyphCount = 0;
    TexturePtr atlas;          // Kind::Text
    Vector2 textOrigin{0, 0};  // canvas position of the layout's origin (its box centre)
    float textScale = 1;       // canvas units per font pixel
    float alpha = 1;           // multiplies every glyph's alpha
    bool clipped = false;
    ScreenRect clip;           // in canvas units, when clipped
    Vector2 canvasSize{0, 0};  // the canvas in force when recorded
};

class ScreenDrawList {
public:
    ScreenDrawList();
    /// Starts a canvas of `canvasSize` units over the whole framebuffer; clears the clip stack.
    void BeginCanvas(Vector2 canvasSize);
    Vector2 canvasSize() const { return canvasSize_; }

    void DrawQuad(const ScreenQuad& quad);
    void DrawRect(const ScreenRect& rect, const Color& color, float cornerRadius = 0);
    /// A laid-out text with its box centred in `rect` (the layout already aligned the lines
    /// in its box, so lay it out with the rect's size). `scale` converts font pixels to
    /// canvas units.
    void DrawText(const TextLayout& layout, const ScreenRect& rect, float alpha = 1,
                  float scale = 1);
    /// The text's current layout, laid out in `rect` (its rectSize is ignored here).
    void DrawText(const Text& text, const ScreenRect& rect, float alpha = 1);

    /// Later commands draw only inside `rect` (intersected with the clip already in force).
    void PushClip(const ScreenRect& rect);
    void PopClip();
    bool hasClip() const { return !clips_.empty(); }
    const ScreenRect& currentClip() const { return clips_.back(); }

    const std::vector<ScreenCommand>& commands() const { return commands_; }
    const std::vector<GlyphQuad>& glyphs() const { return glyphs_; }
    void Clear();

private:
    void Stamp(ScreenCommand& c) const;
    Vector2 canvasSize_{1080, 2340};
    std::vector<ScreenRect> clips_;
    std::vector<ScreenCommand> commands_;
    std::vector<GlyphQuad> glyphs_;
};

/// Who paints the screen layer. The renderer calls every painter once per rendered frame, in
/// ascending `order` (ties in the order added), on a cleared list, after the world is drawn.
class ScreenDraw {
public:
    using Painter = std::function<void(ScreenDrawList&)>;
    static int AddPainter(int order, Painter painter);
    static void RemovePainter(int id);
    /// Clears `list` and runs the painters into it (the renderer does this; tests may too).
    static void Paint(ScreenDrawList& list);
};

}  // namespace kolvant
