// Canvas text drawing.
#include "engine/ui/text_graphic.h"

#include "engine/core/game_object.h"
#include "engine/render/screen_draw.h"
#include "engine/ui/canvas.h"

namespace kolvant {

Text& TextGraphic::text() const {
    Text* t = gameObject().GetComponent<Text>();
    if (!t) t = &gameObject().AddComponent<Text>();
    // Set again on each call, so the Text stays in canvas mode even if other code switched it.
    t->worldSpace = false;
    return *t;
}

void TextGraphic::Awake() {
    Graphic::Awake();
    text();
}

void TextGraphic::Draw(ScreenDrawList& list) const {
    Text& t = text();
    if (t.text.empty()) return;
    CanvasPlacement p = Placement();
    // Also protects the division below.
    if (p.scale <= 0) return;
    // Lay out at the unscaled size so a scaled panel scales its text with it.
    t.rectSize = p.size / p.scale;
    float alpha = GroupAlpha() * stateTint.a;
    if (alpha <= 0) return;
    ScreenRect r{p.center.x - p.size.x * 0.5f, p.center.y - p.size.y * 0.5f, p.size.x, p.size.y};
    list.DrawText(t.Layout(), r, alpha, p.scale);
}

namespace {
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    // Only these fields count as a style change; another one that affects the size must be added
    // here to trigger a new measurement.
    return a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.alignment == b.alignment &&
           a.richText == b.richText && a.wordWrap == b.wordWrap && a.lineSpacing == b.lineSpacing;
}
}  // namespace

bool TextGraphic::ChangedSinceMeasured() const {
    const Text* t = gameObject().GetComponent<Text>();
    // Looks the Text up without adding one, unlike text(). A missing Text is a change only if a
    // size was measured before.
    if (!t) return measured_;
    return !measured_ || t->text != measuredText_ || t->minFontSize != measuredMinFontSize_ ||
           !SameStyle(t->style(), measuredStyle_);
}

// Records what the size was based on, which ChangedSinceMeasured later compares.
float TextGraphic::PreferredSize(int axis) const {
    Text& t = text();
    if (!measured_ || t.text != measuredText_) measuredText_ = t.text;  // keeps its capacity
    measuredStyle_ = t.style();
    measuredMinFontSize_ = t.minFontSize;
    measured_ = true;
    if (Canvas* c = rectTransform().canvas()) c->NoteMeasured(const_cast<TextGraphic&>(*this));
    // Wrapped height depends on the current width, so the width must be settled before axis 1 is
    // asked for. Otherwise 0 is passed.
    float width = axis == 1 && t.wordWrap ? rectTransform().size().x : 0;
    return t.GetPreferredValues(width)[axis];
}

}  // namespace kolvant
