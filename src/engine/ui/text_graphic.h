// Puts a Text on the canvas: lays it out in this object's rectangle and draws it in the UI's
// order, with the alpha of the groups above it. The Text component beside it holds the string,
// size, style and colours.
#pragma once

#include "engine/render/text.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"

namespace kolvant {

class TextGraphic final : public Graphic, public LayoutSource {
public:
    TextGraphic() { raycastTarget = false; }

    /// The Text beside this component (added when missing).
    Text& text() const;

    void Draw(ScreenDrawList& list) const override;
    float PreferredSize(int axis) const override;
    /// True when the string or style changed since the size was last asked for.
    bool ChangedSinceMeasured() const;

protected:
    void Awake() override;

private:
    mutable std::string measuredText_;
    mutable TextStyle measuredStyle_;
    mutable float measuredMinFontSize_ = 0;
    mutable bool measured_ = false;
};

}  // namespace kolvant
