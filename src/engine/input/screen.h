// The size in pixels of what the game is drawn into; the app sets it from the window.
#pragma once

namespace kolvant {

class Screen {
public:
    static int width();
    static int height();
    /// Sizes below one pixel become one.
    static void SetSize(int width, int height);
};

}  // namespace kolvant
