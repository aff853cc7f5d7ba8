// The screen-space command list and the painter registry.
#include "engine/render/screen_draw.h"

#include <algorithm>
#include <map>

namespace kolvant {

// Takes the larger of the two minimum corners and the smaller of the two maximum ones. (0, 0, 10,
// 10) and (5, 5, 10, 10) give (5, 5, 5, 5).
ScreenRect ScreenRect::Intersect(const ScreenRect& a, const ScreenRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Without a meeting the difference is negative; clamping it to 0 lets callers test for an
    // empty clip.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void ScreenDrawList::BeginCanvas(Vector2 canvasSize) {
    // At least one unit a side, so the size can serve as a divisor.
    canvasSize_ = {std::max(1.0f, canvasSize.x), std::max(1.0f, canvasSize.y)};
    clips_.clear();
}

// Canvas size and clip are copied into the command, so a later PopClip or BeginCanvas leaves
// recorded commands as they were.
void ScreenDrawList::Stamp(ScreenCommand& c) const {
    c.canvasSize = canvasSize_;
    if (!clips_.empty()) {
        c.clipped = true;
        c.clip = clips_.back();
    }
}

void ScreenDrawList::DrawQuad(const ScreenQuad& quad) {
    if (quad.rect.width <= 0 || quad.rect.height <= 0) return;
    // Nested clips that do not meet leave an empty clip on top, under which nothing could show.
    if (!clips_.empty() && (clips_.back().width <= 0 || clips_.back().height <= 0)) return;
    ScreenCommand c;
    c.kind = ScreenCommand::Kind::Quad;
    c.quad = quad;
    Stamp(c);
    commands_.push_back(std::move(c));
}

void ScreenDrawList::DrawRect(const ScreenRect& rect, const Color& color, float cornerRadius) {
    ScreenQuad q;
    q.rect = rect;
    q.color = color;
    q.cornerRadius = cornerRadius;
    DrawQuad(q);
}

ScreenDrawList::ScreenDrawList() {
    // Room for the busiest screens (the results over the run) from the start: a list that
    // grew at their first showing would allocate in play.
    clips_.reserve(32);
    commands_.reserve(1024);
    glyphs_.reserve(4096);
}

void ScreenDrawList::DrawText(const TextLayout& layout, const ScreenRect& rect, float alpha,
                              float scale) {
    if (layout.glyphs.empty() || !layout.atlas) return;
    if (!clips_.empty() && (clips_.back().width <= 0 || clips_.back().height <= 0)) return;
    ScreenCommand c;
    c.kind = ScreenCommand::Kind::Text;
    // Taken before the glyphs are appended: with 10 glyphs in the list, a run of 4 gets firstGlyph
    // 10 and glyphCount 4.
    c.firstGlyph = static_cast<uint32_t>(glyphs_.size());
    c.glyphCount = static_cast<uint32_t>(layout.glyphs.size());
    glyphs_.insert(glyphs_.end(), layout.glyphs.begin(), layout.glyphs.end());
    c.atlas = layout.atlas;
    c.textOrigin = rect.center();
    c.textScale = scale;
    c.alpha = alpha;
    Stamp(c);
    commands_.push_back(std::move(c));
}

void ScreenDrawList::DrawText(const Text& text, const ScreenRect& rect, float alpha) {
    // The text's cached layout serves when it was laid out for this rect.
    if (text.rectSize == Vector2(rect.width, rect.height)) {
        DrawText(text.Layout(), rect, alpha);
        return;
    }
    // Another size needs its own layout, made for this call with the style fitted to the box.
    const Vector2 box{rect.width, rect.height};
    DrawText(LayoutText(text.text, text.FittedStyle(box), box), rect, alpha);
}

void ScreenDrawList::PushClip(const ScreenRect& rect) {
    // Each entry is already cut by those below it, so the top alone is the whole clip and popping
    // restores the previous one.
    clips_.push_back(clips_.empty() ? rect : ScreenRect::Intersect(clips_.back(), rect));
}

void ScreenDrawList::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// The vectors keep their capacity, and canvasSize_ keeps its value.
void ScreenDrawList::Clear() {
    commands_.clear();
    glyphs_.clear();
    clips_.clear();
}

namespace {
struct PainterEntry {
    int order;
    int id;
    ScreenDraw::Painter painter;
};
std::vector<PainterEntry>& Painters() {
    static std::vector<PainterEntry> painters;
    return painters;
}
int nextPainterId = 1;
// While the painters paint, the list is not changed under them: additions and removals wait.
bool painting = false;
std::vector<PainterEntry> addedWhilePainting;
std::vector<int> removedWhilePainting;
}  // namespace

int ScreenDraw::AddPainter(int order, Painter painter) {
    auto& ps = Painters();
    const int id = nextPainterId++;
    PainterEntry e{order, id, std::move(painter)};
    if (painting) {
        addedWhilePainting.push_back(std::move(e));
        return id;
    }
    // The first entry with a greater order, so ties stay in the order added: 5 put into 0, 5, 5,
    // 10 lands just before the 10.
    auto at = std::upper_bound(ps.begin(), ps.end(), order,
                               [](int o, const PainterEntry& p) { return o < p.order; });
    ps.insert(at, std::move(e));
    return id;
}

void ScreenDraw::RemovePainter(int id) {
    if (painting) {
        removedWhilePainting.push_back(id);
        return;
    }
    auto& ps = Painters();
    std::erase_if(ps, [id](const PainterEntry& p) { return p.id == id; });
}

void ScreenDraw::Paint(ScreenDrawList& list) {
    list.Clear();
    // A painter may remove itself (or add another) while painting: that takes effect after.
    painting = true;
    for (const auto& p : Painters()) {
        // A painter removed by an earlier one in this same pass is still in the list, but must not
        // run any more.
        if (std::find(removedWhilePainting.begin(), removedWhilePainting.end(), p.id) !=
            removedWhilePainting.end())
            continue;
        // Drops clips the previous painter left pushed. The canvas size carries over from it, so a
        // painter with its own units calls BeginCanvas itself.
        list.BeginCanvas(list.canvasSize());
        p.painter(list);
    }
    // Must be reset before the loop below, or RemovePainter would append to the very vector being
    // walked.
    painting = false;
    for (int id : removedWhilePainting) RemovePainter(id);
    removedWhilePainting.clear();
    for (PainterEntry& e : addedWhilePainting) {
        auto& ps = Painters();
        auto at = std::upper_bound(ps.begin(), ps.end(), e.order,
                                   [](int o, const PainterEntry& p) { return o < p.order; });
        ps.insert(at, std::move(e));
    }
    addedWhilePainting.clear();
}

}  // namespace kolvant
