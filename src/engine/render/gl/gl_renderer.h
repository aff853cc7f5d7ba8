// The GL ES 3.0 drawing back end: the draw list's batches as quads, the post passes and
// screenshots. Needs a current context (gl_context.cpp makes one).
#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/gl/program_binary_store.h"
#include "engine/render/render_context.h"
#include "engine/render/shader.h"

namespace kolvant {

class Camera;
class SpriteRenderer;
class Text;
class TrailRenderer;
class ParticleSystem;
class Texture2D;

namespace gl {

struct Vertex {
    float x, y;
    float u, v;
    float lx, ly, hx, hy;
    float r, g, b, a;
    float p0[4], p1[4], p2[4], p3[4];
    float shape[4];  // id, shape parameter, lit, fill pattern
    float kind;      // the material kind, for programs that draw several
};

class GlRenderer final : public WorldRenderer {
public:
    /// Programs are kept in `programFolder` between runs (none kept when empty).
    explicit GlRenderer(const std::string& programFolder = {});
    ~GlRenderer() override;

    void Render(int width, int height, bool present) override;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    bool SaveScreenshot(const std::string& path) override;
    const FrameStats& stats() const override { return stats_; }
    void Finish() override { glFinish(); }
    const ScreenDrawList& screenList() const override { return screen_; }

private:
    struct Target {
        GLuint fbo = 0, tex = 0;
        int w = 0, h = 0;
        void Ensure(int width, int height);
        void Release();
    };
    struct QuadProgram {
        GLuint id = 0;
        GLint viewProj = -1, tex = -1, time = -1, lightCount = -1, lightPos = -1, lightColor = -1,
              ambient = -1;
        int kinds = 0;       // how many kinds it was built to draw
        bool drawn = false;  // the driver has built it for a draw
    };
    struct GlTexture {
        GLuint gl = 0;
        uint64_t version = 0;
    };

    /// A quad program of that fragment stage, with its uniforms found.
    static QuadProgram LinkQuadProgram(const std::string& fragment, std::string_view name,
                                       const ProgramBinaryStore* store);
    /// Binds it with this frame's uniforms, unless it has them bound already.
    void BindQuadProgram(const QuadProgram& q);
    /// The program that draws a kind, built on first use (again if kinds joined it since).
    QuadProgram& ProgramOf(ShaderKind kind);
    /// What draws the batch gathered: its program once the driver has built that, else a
    /// smaller program for the batch's one kind when its quads leave out what that one omits.
    QuadProgram& ProgramOfBatch();
    /// Builds one kind not drawn yet, and has the driver ready it with an empty draw.
    void WarmOneProgram();
    /// The post passes' programs, built on first use.
    GLuint BloomProgram();
    GLuint CompositeProgram();
    void DrawWorld(const Camera* camera);
    void DrawScreen(int width, int height);
    void PostProcess(int width, int height, bool present);
    void UseProgram(ShaderKind kind);
    void BindTexture(GLuint tex);
    GLuint TextureFor(const Texture2D& t);
    void Flush();
    void PushQuad(const Vertex corners[4]);
    void SetViewProj(const float m[16]);
    void EmitSprite(SpriteRenderer& s, bool shadow, const Light2D* light);
    void EmitText(Text& t);
    void EmitTrail(TrailRenderer& t);
    void EmitParticles(ParticleSystem& p);
    void Fullscreen(GLuint program);

    std::unique_ptr<ProgramBinaryStore> store_;  // null: every program is compiled
    std::vector<QuadProgram> programs_;          // by the id of the kind each program is named by
    // By kind id: that kind alone for unlit quads, and for unlit textured ones (no fill, no
    // pattern); used only until the kind's own program has been built by the driver.
    std::vector<std::array<QuadProgram, 2>> plain_;
    GLuint bloom_ = 0, composite_ = 0, copy_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, emptyVao_ = 0, white_ = 0;
    std::unordered_map<uint64_t, GlTexture> textures_;
    std::vector<Vertex> vertices_;
    DrawList list_;
    LightSet lights_;
    int currentProgram_ = -1;   // the id of the kind whose program draws the batch
    GLuint boundProgram_ = 0;   // what GL has bound (0: not known)
    bool uniformsSet_ = false;  // a quad program is bound, with this frame's uniforms
    GLint boundViewProj_ = -1;  // where that program takes the view
    // The batch's quads: their one kind (-1: several), all unlit, all textured and plain.
    int batchKind_ = -1;
    bool batchUnlit_ = false, batchTextured_ = false;
    bool firstFrame_ = true;
    bool traced_ = false;  // this frame's steps are marked in the start-up trace
    GLuint currentTexture_ = 0;
    GLuint pendingTexture_ = 0;
    float viewProj_[16] = {};
    Target scene_, final_, bloomA_, bloomB_;
    // What the frame ended in: final_, or scene_ as it was; null when drawn into the window.
    const Target* output_ = nullptr;
    bool drawnInWindow_ = false;
    FrameStats stats_;
    ScreenDrawList screen_;
};

}  // namespace gl
}  // namespace kolvant
