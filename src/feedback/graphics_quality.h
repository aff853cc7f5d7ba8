// The graphics level as the feedback effects read it. The quality settings live above this
// layer; they register themselves here, and the effects assume High while nothing is registered.
#pragma once

#include "run/game_enums.h"
#include "run/run_links.h"

namespace kolvant {

class GraphicsQuality {
public:
    virtual QualityLevel GetCurrentQuality() const = 0;

    static void SetCurrent(Link<GraphicsQuality> quality) { current_ = quality; }
    /// The registered level, or High (the settings' own default) when none is registered.
    static QualityLevel Level() {
        GraphicsQuality* q = current_.get();
        return q ? q->GetCurrentQuality() : QualityLevel::High;
    }

protected:
    ~GraphicsQuality() = default;

private:
    inline static Link<GraphicsQuality> current_;
};

}  // namespace kolvant
