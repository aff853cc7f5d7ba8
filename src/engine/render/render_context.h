// A window with a GL context (or a hidden one from SDL's offscreen driver, for screenshots
// without a display) and the renderer that draws the engine's scene into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/screen_draw.h"

struct SDL_Window;

namespace kolvant {

/// Counters of the last rendered frame.
struct FrameStats {
    int drawCalls = 0;
    int textureSwitches = 0;
    int shaderSwitches = 0;
    int quads = 0;
    int postPasses = 0;
    /// Empty draws that had the driver ready a material kind's shader before it is needed
    /// (the frames after the first only); they cover no pixel and are not in drawCalls.
    int programsReadied = 0;
    /// Batches drawn by a smaller program of their one kind because the kind's own program
    /// was not built by the driver yet (the first frames only).
    int plainBatches = 0;
};

class WorldRenderer {
public:
    virtual ~WorldRenderer() = default;
    /// Draws the world of the main camera, the post effects of the active volume, then the
    /// screen layer (painters), into a target of `width` × `height`; then shows it in the
    /// window's framebuffer when `present`.
    virtual void Render(int width, int height, bool present) = 0;
    /// The last rendered frame as RGBA8, top row first.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
    virtual bool SaveScreenshot(const std::string& path) = 0;
    virtual const FrameStats& stats() const = 0;
    /// Waits until the GPU has finished the frame (for timing).
    virtual void Finish() = 0;
    /// The list the painters filled for the last frame.
    virtual const ScreenDrawList& screenList() const = 0;
};

struct ContextOptions {
    std::string title = "Kolvant";
    int width = 540;
    int height = 1170;
    bool visible = true;  // false: a hidden window (offscreen rendering)
    bool vsync = true;
    /// Where linked programs are kept between runs (empty: nowhere).
    std::string programFolder;
};

class RenderContext {
public:
    /// Creates a window and a GL ES 3.0 context. When `allowOffscreenFallback` and no display
    /// can be opened, retries with SDL's offscreen driver. Null (with the reason logged) when
    /// no context can be made at all.
    static std::unique_ptr<RenderContext> Create(const ContextOptions& options,
                                                 bool allowOffscreenFallback = true);
    virtual ~RenderContext() = default;

    virtual SDL_Window* window() const = 0;
    virtual void Swap() = 0;
    /// Drawable size in pixels.
    virtual void DrawableSize(int& width, int& height) const = 0;
    virtual bool offscreen() const = 0;
    virtual WorldRenderer& renderer() = 0;
    /// Turns waiting for the display's refresh on or off; true when swaps now wait for it
    /// (never offscreen, nor where the driver refuses).
    virtual bool SetVSync(bool on) = 0;
};

}  // namespace kolvant
