// Making the window and its GL context; the renderer is made with them.
#include "engine/render/gl/gl_context.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/startup_trace.h"

namespace kolvant {

namespace gl {

// Takes ownership of the window and the context. The context must already be current, because the
// renderer creates its GL objects in its own constructor.
SdlRenderContext::SdlRenderContext(SDL_Window* w, SDL_GLContext c, bool offscreen,
                                   const std::string& programFolder)
    : window_(w), context_(c), offscreen_(offscreen) {
    renderer_ = std::make_unique<GlRenderer>(programFolder);
}

// The order is fixed: the renderer deletes GL objects and so needs the context, and the context
// belongs to the window. The last call balances the SDL_InitSubSystem of TryCreate.
SdlRenderContext::~SdlRenderContext() {
    renderer_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlRenderContext::ApplySwapInterval(bool on, bool offscreen) {
#ifdef __EMSCRIPTEN__
    // The page draws in the browser's animation frames, which follow the display.
    (void)on;
    (void)offscreen;
    return true;
#endif
    if (on && !offscreen) {
        // An interval of -1 asks for adaptive sync; where SDL refuses it, the plain interval 1 is
        // tried. The answer is read back from SDL rather than taken from the call's success.
        if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)
            return SDL_GL_GetSwapInterval() != 0;
    }
    // Also reached when both requests above were refused, so the result is then false although
    // sync was wanted.
    SDL_GL_SetSwapInterval(0);
    return false;
}

}  // namespace gl

namespace {

// Makes one attempt, with the named video driver or with SDL's own choice when `driver` is null. A
// failure is logged, the steps already taken are undone in reverse and null is returned, which
// leaves Create free to try another driver.
std::unique_ptr<RenderContext> TryCreate(const ContextOptions& o, const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Warning("No video ({}): {}", driver ? driver : "default", SDL_GetError());
        return nullptr;
    }
    StartupTrace::Mark("video");
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    // SDL reads these attributes while it makes the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= (o.visible && !offscreen) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w) {
        Log::Warning("No window ({}): {}", driver ? driver : "default", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    StartupTrace::Mark("window");
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        Log::Warning("No GL context ({}): {}", driver ? driver : "default", SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The swap interval, the glGetString calls and the renderer's constructor below all work on
    // the current context.
    SDL_GL_MakeCurrent(w, c);
    // The GL driver stays loaded for the life of the process: unloading it at exit gains
    // nothing and leaves its allocations unattributable for the leak checker.
    static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    gl::SdlRenderContext::ApplySwapInterval(o.vsync, offscreen);
    StartupTrace::Mark("GL context");
    Log::Info("Drawing with {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return std::make_unique<gl::SdlRenderContext>(w, c, offscreen, o.programFolder);
}

}  // namespace

// A visible window is tried first unless the environment asks for the offscreen driver. A hidden
// window goes straight to that driver, whatever allowOffscreenFallback says; the flag matters only
// after a failed visible attempt.
std::unique_ptr<RenderContext> RenderContext::Create(const ContextOptions& options,
                                                     bool allowOffscreenFallback) {
    const char* env = SDL_getenv("SDL_VIDEODRIVER");
    const bool wantOffscreen = !options.visible || (env && std::strcmp(env, "offscreen") == 0);
    if (!wantOffscreen) {
        if (auto c = TryCreate(options, nullptr)) return c;
        if (!allowOffscreenFallback) return nullptr;
    }
    return TryCreate(options, "offscreen");
}

}  // namespace kolvant
