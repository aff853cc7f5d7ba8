// A window with a GL ES 3.0 context from SDL, or a hidden one from SDL's offscreen driver,
// owning the renderer that draws into it.
#pragma once

#include <SDL.h>

#include <memory>

#include "engine/render/gl/gl_renderer.h"
#include "engine/render/render_context.h"

namespace kolvant::gl {

class SdlRenderContext final : public RenderContext {
public:
    SdlRenderContext(SDL_Window* w, SDL_GLContext c, bool offscreen,
                     const std::string& programFolder);
    ~SdlRenderContext() override;
    SDL_Window* window() const override { return window_; }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
    bool offscreen() const override { return offscreen_; }
    WorldRenderer& renderer() override { return *renderer_; }
    bool SetVSync(bool on) override { return ApplySwapInterval(on, offscreen_); }

    /// Adaptive where the driver has it (a late frame tears rather than waiting a whole
    /// refresh), else plain. True when swaps now wait for the display.
    static bool ApplySwapInterval(bool on, bool offscreen);

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    bool offscreen_;
    std::unique_ptr<GlRenderer> renderer_;
};

}  // namespace kolvant::gl
