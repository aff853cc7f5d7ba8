// The GL ES 3.0 back end: the window's context, batched quads, post passes and screenshots.
// Nothing outside this folder includes GL.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_context.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"

namespace kolvant {

namespace {

struct Vertex {
    float x, y;
    float u, v;
    float lx, ly, hx, hy;
    float r, g, b, a;
    float p0[4], p1[4], p2[4], p3[4];
    float shape[4];  // id, shape parameter, lit, fill pattern
};

constexpr int kMaxQuads = 16384;
constexpr int kShapeTexture = 6;

GLuint Compile(GLenum type, const char* a, const char* b = "") {
    GLuint s = glCreateShader(type);
    const char* src[2] = {a, b};
    glShaderSource(s, 2, src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log::Error("Shader failed to compile: {}", info);
    }
    return s;
}

GLuint Link(const char* vs, const char* fsA, const char* fsB = "") {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fsA, fsB);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        Log::Error("Shader failed to link: {}", info);
    }
    return p;
}

struct Target {
    GLuint fbo = 0, tex = 0;
    int w = 0, h = 0;
    void Ensure(int width, int height) {
        if (fbo && w == width && h == height) return;
        Release();
        w = width;
        h = height;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (tex) glDeleteTextures(1, &tex);
        fbo = tex = 0;
    }
};

struct QuadProgram {
    GLuint id = 0;
    GLint viewProj, tex, time, lightCount, lightPos, lightColor, ambient;
};

class GlRenderer final : public WorldRenderer {
public:
    GlRenderer() {
        const char* mains[] = {kSpriteMain_,    gl::kPieceMain,   gl::kGaugeMain,
                               gl::kLavaMain,   gl::kTrailMain,   gl::kBackgroundMain,
                               gl::kBorderMain, gl::kParticleMain};
        for (int i = 0; i < 8; ++i) {
            QuadProgram& q = programs_[i];
            q.id = Link(gl::kQuadVertex, gl::kQuadPrelude, mains[i]);
            q.viewProj = glGetUniformLocation(q.id, "u_viewProj");
            q.tex = glGetUniformLocation(q.id, "u_tex");
            q.time = glGetUniformLocation(q.id, "u_time");
            q.lightCount = glGetUniformLocation(q.id, "u_lightCount");
            q.lightPos = glGetUniformLocation(q.id, "u_lightPos");
            q.lightColor = glGetUniformLocation(q.id, "u_lightColor");
            q.ambient = glGetUniformLocation(q.id, "u_ambient");
        }
        bright_ = Link(gl::kFullscreenVertex, gl::kBrightFragment);
        blur_ = Link(gl::kFullscreenVertex, gl::kBlurFragment);
        composite_ = Link(gl::kFullscreenVertex, gl::kCompositeFragment);
        copy_ = Link(gl::kFullscreenVertex, gl::kCopyFragment);

        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        std::vector<uint32_t> indices(kMaxQuads * 6);
        for (uint32_t q = 0; q < kMaxQuads; ++q) {
            const uint32_t b = q * 4;
            const uint32_t idx[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
            std::memcpy(&indices[q * 6], idx, sizeof idx);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(Vertex);
        auto attr = [&](GLuint loc, int n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offset));
        };
        attr(0, 2, offsetof(Vertex, x));
        attr(1, 2, offsetof(Vertex, u));
        attr(2, 4, offsetof(Vertex, lx));
        attr(3, 4, offsetof(Vertex, r));
        attr(4, 4, offsetof(Vertex, p0));
        attr(5, 4, offsetof(Vertex, p1));
        attr(6, 4, offsetof(Vertex, p2));
        attr(7, 4, offsetof(Vertex, p3));
        attr(8, 4, offsetof(Vertex, shape));
        glGenVertexArrays(1, &emptyVao_);

        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        vertices_.reserve(kMaxQuads * 4);
    }

    ~GlRenderer() override {
        for (auto& q : programs_) glDeleteProgram(q.id);
        for (GLuint p : {bright_, blur_, composite_, copy_}) glDeleteProgram(p);
        for (auto& [id, t] : textures_) glDeleteTextures(1, &t.gl);
        glDeleteTextures(1, &white_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteVertexArrays(1, &emptyVao_);
        for (Target* t : {&scene_, &final_, &bloomA_, &bloomB_}) t->Release();
    }

    void Render(int width, int height, bool present) override;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    bool SaveScreenshot(const std::string& path) override;
    const FrameStats& stats() const override { return stats_; }
    void Finish() override { glFinish(); }
    const ScreenDrawList& screenList() const override { return screen_; }

private:
    static constexpr const char* kSpriteMain_ = gl::kSpriteMain;

    struct Item {
        int layer, order;
        int sub;  // shadows draw just under their sprite
        uint64_t serial;
        int type;
        void* ptr;
        int light;
        uint32_t index = 0;
    };
    // Where an item may draw and what it draws with: items of one program and texture share a
    // batch when nothing they would move in front of overlaps them.
    struct Extent {
        bool bounded = false;  // false: anywhere (it moves past nothing, nothing moves past it)
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        void Add(const Extent& e) {
            if (!e.bounded) {
                bounded = false;
                return;
            }
            x0 = std::min(x0, e.x0);
            y0 = std::min(y0, e.y0);
            x1 = std::max(x1, e.x1);
            y1 = std::max(y1, e.y1);
        }
        bool Meets(const Extent& e) const {
            return !bounded || !e.bounded || (x0 <= e.x1 && e.x0 <= x1 && y0 <= e.y1 && e.y0 <= y1);
        }
    };
    struct Batch {
        int program;
        const void* texture;
        Extent extent;
        std::vector<uint32_t> items;
    };
    /// The program an item draws with (kDrawsNothing: it draws nothing), its texture and where
    /// it draws.
    Extent ExtentOf(const Item& it, int& program, const void*& texture) const;
    static constexpr int kDrawsNothing = -2;
    void PlanBatches();
    enum ItemType { kSprite, kShadow, kText, kTrail, kParticles };

    void DrawWorld(const Camera* camera);
    void DrawScreen(int width, int height);
    void PostProcess(int width, int height);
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

    QuadProgram programs_[8];
    GLuint bright_ = 0, blur_ = 0, composite_ = 0, copy_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, emptyVao_ = 0, white_ = 0;
    struct GlTexture {
        GLuint gl = 0;
        uint64_t version = 0;
    };
    std::unordered_map<uint64_t, GlTexture> textures_;
    std::vector<Vertex> vertices_;
    std::vector<Item> items_;
    std::vector<const Light2D*> pointLights_;
    std::vector<Batch> batches_;   // kept with their lists from frame to frame
    std::vector<Extent> extents_;  // of each item
    size_t batchCount_ = 0;
    int currentProgram_ = -1;
    GLuint currentTexture_ = 0;
    GLuint pendingTexture_ = 0;
    float viewProj_[16] = {};
    Target scene_, final_, bloomA_, bloomB_;
    FrameStats stats_;
    ScreenDrawList screen_;
    int lightCount_ = -1;
    float lightPos_[32] = {};
    float lightColor_[24] = {};
    float ambient_[3] = {1, 1, 1};
};

void GlRenderer::UseProgram(ShaderKind kind) {
    const int k = static_cast<int>(kind);
    if (k == currentProgram_) return;
    Flush();
    currentProgram_ = k;
    const QuadProgram& q = programs_[k];
    glUseProgram(q.id);
    ++stats_.shaderSwitches;
    glUniformMatrix4fv(q.viewProj, 1, GL_FALSE, viewProj_);
    glUniform1i(q.tex, 0);
    glUniform1f(q.time, Engine::Exists() ? Time::time() : 0.0f);
    glUniform1i(q.lightCount, lightCount_);
    glUniform4fv(q.lightPos, 8, lightPos_);
    glUniform3fv(q.lightColor, 8, lightColor_);
    glUniform3fv(q.ambient, 1, ambient_);
}

void GlRenderer::SetViewProj(const float m[16]) {
    if (std::memcmp(m, viewProj_, sizeof viewProj_) == 0) return;
    Flush();
    std::memcpy(viewProj_, m, sizeof viewProj_);
    if (currentProgram_ >= 0)
        glUniformMatrix4fv(programs_[currentProgram_].viewProj, 1, GL_FALSE, viewProj_);
}

void GlRenderer::BindTexture(GLuint tex) {
    // Untextured shapes never sample, so they draw with whatever is bound.
    if (tex == 0 || tex == pendingTexture_) return;
    if (!vertices_.empty() && pendingTexture_ != 0) Flush();
    pendingTexture_ = tex;
}

GLuint GlRenderer::TextureFor(const Texture2D& t) {
    GlTexture& g = textures_[t.id()];
    if (!g.gl) glGenTextures(1, &g.gl);
    if (g.version != t.version()) {
        glBindTexture(GL_TEXTURE_2D, g.gl);
        currentTexture_ = g.gl;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels().data());
        const GLint filter = t.filterLinear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.version = t.version();
    }
    return g.gl;
}

void GlRenderer::Flush() {
    if (vertices_.empty()) return;
    const GLuint tex = pendingTexture_ ? pendingTexture_ : white_;
    if (tex != currentTexture_) {
        glBindTexture(GL_TEXTURE_2D, tex);
        currentTexture_ = tex;
        ++stats_.textureSwitches;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Fresh storage per batch, so the driver need not wait for the previous batch to be drawn.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    const auto quads = static_cast<GLsizei>(vertices_.size() / 4);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.quads += quads;
    vertices_.clear();
}

void GlRenderer::PushQuad(const Vertex corners[4]) {
    if (vertices_.size() >= static_cast<size_t>(kMaxQuads) * 4) Flush();
    vertices_.insert(vertices_.end(), corners, corners + 4);
}

void GlRenderer::Fullscreen(GLuint program) {
    glUseProgram(program);
    currentProgram_ = -1;
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.postPasses;
}

namespace {

void Fill4(float* dst, const Color& c) {
    dst[0] = c.r;
    dst[1] = c.g;
    dst[2] = c.b;
    dst[3] = c.a;
}
void Fill4(float* dst, float a, float b, float c, float d) {
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
    dst[3] = d;
}

// A quad of half-size (hx, hy) plus `pad`, centred at `center`, rotated by `angle` radians.
void BuildQuad(Vertex out[4], const Vertex& proto, Vector2 center, float angle, float hx, float hy,
               float pad, float u0, float v0, float u1, float v1, bool flipX, bool flipY) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float ex = hx + pad, ey = hy + pad;
    const float lxs[4] = {-ex, ex, ex, -ex};
    const float lys[4] = {-ey, -ey, ey, ey};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = out[i];
        v = proto;
        v.x = center.x + lxs[i] * c - lys[i] * s;
        v.y = center.y + lxs[i] * s + lys[i] * c;
        // uv spans the sprite itself; the padding extrapolates beyond [0, 1].
        const float tu = (lxs[i] / std::max(hx, 1e-6f)) * 0.5f + 0.5f;
        const float tv = (lys[i] / std::max(hy, 1e-6f)) * 0.5f + 0.5f;
        const float fu = flipX ? 1 - tu : tu, fv = flipY ? 1 - tv : tv;
        v.u = u0 + (u1 - u0) * fu;
        v.v = v0 + (v1 - v0) * fv;
        v.lx = flipX ? -lxs[i] : lxs[i];
        v.ly = flipY ? -lys[i] : lys[i];
        v.hx = hx;
        v.hy = hy;
    }
}

float ZAngle(const Transform& t) {
    const Quaternion q = t.rotation();
    // Rotation about z only, as 2D objects use.
    return std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
}

int ShapeId(const Sprite* s) {
    return s ? static_cast<int>(s->shape) : 0;
}

}  // namespace

void GlRenderer::EmitSprite(SpriteRenderer& sr, bool shadow, const Light2D* light) {
    const Material& mat = *sr.sharedMaterial();
    const MaterialPropertyBlock& block = sr.propertyBlock();
    auto F = [&](const char* name) {
        const int id = Shader::PropertyToID(name);
        return block.HasProperty(id) ? block.GetFloat(id) : mat.GetFloat(id);
    };
    auto C = [&](const char* name) {
        const int id = Shader::PropertyToID(name);
        return block.HasProperty(id) ? block.GetColor(id) : mat.GetColor(id);
    };
    auto V = [&](const char* name, Vector4 fallback) {
        const int id = Shader::PropertyToID(name);
        return block.HasProperty(id) ? block.GetVector(id)
                                     : mat.properties().GetVector(id, fallback);
    };
    const Sprite* sp = sr.sprite.get();
    const Transform& t = sr.transform();
    const Vector3 scale = t.lossyScale();
    const Vector2 local = sr.LocalSize();
    const float hx = std::fabs(local.x * scale.x) * 0.5f, hy = std::fabs(local.y * scale.y) * 0.5f;
    if (hx <= 0 || hy <= 0) return;
    Vector3 pos3 = t.position();
    Vector2 center{pos3.x, pos3.y};
    const ShaderKind kind = shadow ? ShaderKind::Sprite : mat.shader();

    Vertex proto{};
    Color tint = sr.color * C("_Color");
    // A piece's "_Color" names the colour its sprite already has (or white): tinting by both
    // would square it, and an orb would look darker than the wall of its colour.
    if (mat.shader() == ShaderKind::Piece) tint = sr.color.WithAlpha(sr.color.a * C("_Color").a);
    const int shape = ShapeId(sp);
    float shapeParam = 0;
    if (sp) {
        if (sp->shape == SpriteShape::RoundedSquare)
            shapeParam = sp->cornerRadius * std::min(scale.x, scale.y);
        if (sp->shape == SpriteShape::Ring) shapeParam = sp->ringWidth;
        if (sp->shape == SpriteShape::WaveStrip) shapeParam = sp->waveAmplitude;
        if (sr.drawMode == SpriteDrawMode::Sliced && sp->shape == SpriteShape::RoundedSquare)
            shapeParam = sp->cornerRadius;
    }
    static const int patternId = Shader::PropertyToID("_Pattern");
    const bool patterned = !shadow && (kind == ShaderKind::Sprite || kind == ShaderKind::Piece);
    const float pattern = !patterned                     ? 0.0f
                          : block.HasProperty(patternId) ? block.GetFloat(patternId)
                                                         : mat.GetFloat(patternId);
    Fill4(proto.shape, static_cast<float>(shape), shapeParam, mat.lit ? 1.0f : 0.0f, pattern);
    if (sp) Fill4(proto.p3, sp->waveFrequency, sp->waveSpeed, 0, 0);
    float pad = 0;

    if (shadow) {
        // Pushed away from the light, darker the nearer the light is.
        const Vector3 lp = light->transform().position();
        Vector2 away = center - Vector2(lp.x, lp.y);
        const float dist = glm::length(away);
        const float reach = light->pointLightOuterRadius;
        const float strength = Mathf::Clamp01(1 - dist / std::max(reach, 1e-3f)) * light->intensity;
        if (strength <= 0.01f || dist < 1e-4f) return;
        center += away / dist * (0.12f + 0.25f * std::min(hx, hy));
        tint = Color(0, 0, 0, 0.45f * Mathf::Clamp01(strength) * sr.color.a);
        Fill4(proto.shape, shape == kShapeTexture ? 0.0f : static_cast<float>(shape), shapeParam, 0,
              0);
    } else {
        switch (kind) {
            case ShaderKind::Piece: {
                Fill4(proto.p0, C("_GlowColor"));
                Fill4(proto.p1, C("_OutlineColor"));
                const float glow = F("_Glow");
                Fill4(proto.p2, glow, F("_WarpStrength"), F("_OutlineAlpha"), F("_OutlineWidth"));
                proto.p3[2] = F("_OutlineGlow");
                pad = std::min(hx, hy) * (glow > 0 ? 1.2f : 0.1f) +
                      F("_WarpStrength") * 2 * std::min(hx, hy);
                break;
            }
            case ShaderKind::Gauge:
                Fill4(proto.p0, C("_OutlineColor"));
                Fill4(proto.p1, F("_RadialClip2"), F("_OutlineGlow"), F("_FadeAmount"), 0);
                break;
            case ShaderKind::Lava:
                Fill4(proto.p0, F("_Glow"), 0, 0, 0);
                pad = hy * 0.15f;
                break;
            case ShaderKind::Trail:
                Fill4(proto.p0, F("_ColorRampLuminosity"), F("_OverlayBlend"), 0, 0);
                break;
            case ShaderKind::Background: {
                const Vector4 st = V("_MainTex_ST", {1, 1, 0, 0});
                Fill4(proto.p0, st.x, st.y, st.z, st.w);
                break;
            }
            case ShaderKind::Border:
                Fill4(proto.p0, C("_GlowColor"));
                Fill4(proto.p1, C("_GradTopLeftCol"));
                Fill4(proto.p2, C("_GradBotLeftCol"));
                pad = std::min(hx, hy) * 0.6f;
                break;
            case ShaderKind::Sprite:
            case ShaderKind::Particle:
                break;
        }
    }
    Fill4(&proto.r, tint);

    TexturePtr tex;
    if (!shadow) {
        if (kind == ShaderKind::Background) {
            tex = block.GetTexture(Shader::PropertyToID("_MainTex"));
            if (!tex) tex = mat.GetTexture(Shader::PropertyToID("_MainTex"));
        }
        if (!tex && sp && sp->shape == SpriteShape::Texture) tex = sp->texture;
    }
    UseProgram(kind);
    if (tex)
        BindTexture(TextureFor(*tex));
    else if (kind == ShaderKind::Background || shape == kShapeTexture)
        BindTexture(white_);
    Vertex quad[4];
    BuildQuad(quad, proto, center, ZAngle(t), hx, hy, pad, 0, 0, 1, 1, sr.flipX, sr.flipY);
    PushQuad(quad);
}

void GlRenderer::EmitText(Text& text) {
    const TextLayout& layout = text.Layout();
    if (layout.glyphs.empty() || !layout.atlas) return;
    UseProgram(ShaderKind::Sprite);
    BindTexture(TextureFor(*layout.atlas));
    const Transform& t = text.transform();
    const Vector3 p = t.position();
    const Vector3 sc = t.lossyScale();
    const float angle = ZAngle(t);
    const float c = std::cos(angle), s = std::sin(angle);
    const float k = text.worldUnitsPerPixel;
    Vertex proto{};
    Fill4(proto.shape, static_cast<float>(kShapeTexture), 0, 0, 0);
    for (const GlyphQuad& g : layout.glyphs) {
        Vertex quad[4];
        const float xs[4] = {g.x0, g.x1, g.x1, g.x0}, ys[4] = {g.y0, g.y0, g.y1, g.y1};
        const float us[4] = {g.u0, g.u1, g.u1, g.u0}, vs[4] = {g.v0, g.v0, g.v1, g.v1};
        const Color col = g.color;  // the layout already carries the text's alpha
        for (int i = 0; i < 4; ++i) {
            quad[i] = proto;
            const float lx = xs[i] * k * sc.x, ly = ys[i] * k * sc.y;
            quad[i].x = p.x + lx * c - ly * s;
            quad[i].y = p.y + lx * s + ly * c;
            quad[i].u = us[i];
            quad[i].v = vs[i];
            Fill4(&quad[i].r, col);
        }
        PushQuad(quad);
    }
}

void GlRenderer::EmitTrail(TrailRenderer& tr) {
    const auto& pts = tr.points();
    if (pts.size() < 2) return;
    const Material& mat = *tr.sharedMaterial();
    const MaterialPropertyBlock& block = tr.propertyBlock();
    auto F = [&](const char* name) {
        const int id = Shader::PropertyToID(name);
        return block.HasProperty(id) ? block.GetFloat(id) : mat.GetFloat(id);
    };
    const Color matColor = mat.GetColor(Shader::PropertyToID("_Color"));
    UseProgram(mat.shader());
    Vertex proto{};
    Fill4(proto.p0, F("_ColorRampLuminosity"), F("_OverlayBlend"), 0, 0);
    Fill4(proto.shape, 0, 0, mat.lit ? 1.0f : 0.0f, 0);
    const double now = Time::timeAsDouble();
    const float life = std::max(tr.time, 1e-4f);
    auto side = [&](size_t i) {
        const Vector3 a = pts[i > 0 ? i - 1 : i].position,
                      b = pts[i + 1 < pts.size() ? i + 1 : i].position;
        Vector2 d{b.x - a.x, b.y - a.y};
        const float len = glm::length(d);
        return len > 1e-6f ? Vector2(-d.y / len, d.x / len) : Vector2(0, 1);
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vertex quad[4];
        const size_t idx[2] = {i, i + 1};
        for (int e = 0; e < 2; ++e) {
            const auto& pt = pts[idx[e]];
            // 0 at the newest point, 1 where points expire.
            const float age = Mathf::Clamp01(static_cast<float>(now - pt.time) / life);
            const float w =
                Mathf::LerpUnclamped(tr.startWidth, tr.endWidth, age) * tr.widthMultiplier * 0.5f;
            const Color col = Mathf::Lerp(tr.startColor, tr.endColor, age) * matColor;
            const Vector2 n = side(idx[e]);
            for (int sgn = 0; sgn < 2; ++sgn) {
                Vertex& v = quad[e == 0 ? (sgn == 0 ? 0 : 3) : (sgn == 0 ? 1 : 2)];
                v = proto;
                const float dir = sgn == 0 ? -1.0f : 1.0f;
                v.x = pt.position.x + n.x * w * dir;
                v.y = pt.position.y + n.y * w * dir;
                v.lx = age;
                v.ly = dir;
                v.hx = v.hy = 1;
                Fill4(&v.r, col);
            }
        }
        PushQuad(quad);
    }
}

void GlRenderer::EmitParticles(ParticleSystem& ps) {
    if (ps.particles().empty()) return;
    const Material& mat = *ps.sharedMaterial();
    UseProgram(ShaderKind::Particle);
    const Color matColor = mat.GetColor(Shader::PropertyToID("_Color"));
    const Vector3 origin = ps.main.worldSpace ? Vector3(0) : ps.transform().position();
    Vertex proto{};
    Fill4(proto.shape, 2, 0, mat.lit ? 1.0f : 0.0f, 0);
    for (const auto& p : ps.particles()) {
        const float life = Mathf::Clamp01(p.age / p.lifetime);
        const float size = p.size * (ps.shrink ? 1 - life * 0.7f : 1) * 0.5f;
        Color col = p.color * matColor;
        if (ps.fadeOut) col.a *= 1 - life * life;
        Fill4(&proto.r, col);
        Vertex quad[4];
        BuildQuad(quad, proto, {origin.x + p.position.x, origin.y + p.position.y}, 0, size, size, 0,
                  0, 0, 1, 1, false, false);
        PushQuad(quad);
    }
}

GlRenderer::Extent GlRenderer::ExtentOf(const Item& it, int& program, const void*& texture) const {
    Extent e;
    texture = nullptr;
    program = -1;
    auto around = [&](float cx, float cy, float rx, float ry) {
        e.bounded = true;
        e.x0 = cx - rx;
        e.y0 = cy - ry;
        e.x1 = cx + rx;
        e.y1 = cy + ry;
    };
    // A margin for rounding: the extents need only be no smaller than what is drawn.
    constexpr float kSlack = 0.05f;
    switch (it.type) {
        case kSprite: {
            const SpriteRenderer& sr = *static_cast<const SpriteRenderer*>(it.ptr);
            const Material& mat = *sr.sharedMaterial();
            const ShaderKind kind = mat.shader();
            program = static_cast<int>(kind);
            const Sprite* sp = sr.sprite.get();
            const Transform& t = sr.transform();
            const Vector3 scale = t.lossyScale();
            const Vector2 local = sr.LocalSize();
            const float hx = std::fabs(local.x * scale.x) * 0.5f,
                        hy = std::fabs(local.y * scale.y) * 0.5f;
            const MaterialPropertyBlock& block = sr.propertyBlock();
            auto F = [&](const char* name) {
                const int id = Shader::PropertyToID(name);
                return block.HasProperty(id) ? block.GetFloat(id) : mat.GetFloat(id);
            };
            // The padding the sprite's shader draws into, as EmitSprite makes it.
            float pad = 0;
            if (kind == ShaderKind::Piece)
                pad = std::min(hx, hy) * (F("_Glow") > 0 ? 1.2f : 0.1f) +
                      std::fabs(F("_WarpStrength")) * 2 * std::min(hx, hy);
            else if (kind == ShaderKind::Lava)
                pad = hy * 0.15f;
            else if (kind == ShaderKind::Border)
                pad = std::min(hx, hy) * 0.6f;
            else if (kind == ShaderKind::Background)
                return e;  // fills the view, and its texture comes from its block
            if (sp && sp->shape == SpriteShape::Texture) texture = sp->texture.get();
            const Vector3 p = t.position();
            // The box around the quad as BuildQuad turns it.
            const float angle = ZAngle(t);
            const float c = std::fabs(std::cos(angle)), sn = std::fabs(std::sin(angle));
            const float ex = hx + pad, ey = hy + pad;
            around(p.x, p.y, c * ex + sn * ey + kSlack, sn * ex + c * ey + kSlack);
            return e;
        }
        case kParticles: {
            const ParticleSystem& ps = *static_cast<const ParticleSystem*>(it.ptr);
            program = static_cast<int>(ShaderKind::Particle);
            const Vector3 origin = ps.main.worldSpace ? Vector3(0) : ps.transform().position();
            bool first = true;
            for (const auto& q : ps.particles()) {
                const float r = q.size * 0.5f + kSlack;
                Extent one;
                one.bounded = true;
                one.x0 = origin.x + q.position.x - r;
                one.x1 = origin.x + q.position.x + r;
                one.y0 = origin.y + q.position.y - r;
                one.y1 = origin.y + q.position.y + r;
                if (first)
                    e = one;
                else
                    e.Add(one);
                first = false;
            }
            if (first) program = kDrawsNothing;
            return e;
        }
        case kTrail: {
            const TrailRenderer& tr = *static_cast<const TrailRenderer*>(it.ptr);
            program = static_cast<int>(tr.sharedMaterial()->shader());
            if (tr.points().size() < 2) {
                program = kDrawsNothing;
                return e;
            }
            const float w = std::max(std::fabs(tr.startWidth), std::fabs(tr.endWidth)) *
                                std::fabs(tr.widthMultiplier) * 0.5f +
                            kSlack;
            bool first = true;
            for (const auto& pt : tr.points()) {
                Extent one;
                one.bounded = true;
                one.x0 = pt.position.x - w;
                one.x1 = pt.position.x + w;
                one.y0 = pt.position.y - w;
                one.y1 = pt.position.y + w;
                if (first)
                    e = one;
                else
                    e.Add(one);
                first = false;
            }
            return e;
        }
        default:
            return e;  // shadows and texts stay where they are
    }
}

void GlRenderer::PlanBatches() {
    batchCount_ = 0;
    extents_.resize(items_.size());
    // Whether anything in the batch draws where `e` does (its whole extent first, then each).
    auto meets = [&](const Batch& batch, const Extent& e) {
        if (!batch.extent.Meets(e)) return false;
        for (uint32_t m : batch.items)
            if (extents_[m].Meets(e)) return true;
        return false;
    };
    for (uint32_t i = 0; i < items_.size(); ++i) {
        int program;
        const void* texture;
        const Extent e = ExtentOf(items_[i], program, texture);
        extents_[i] = e;
        if (program == kDrawsNothing) continue;
        // The latest batch it can join: same program and texture, with nothing in between
        // that it would now draw in front of where they meet.
        size_t join = batchCount_;
        if (e.bounded && program >= 0)
            for (size_t b = batchCount_; b-- > 0;) {
                const Batch& batch = batches_[b];
                if (batch.program == program && batch.texture == texture) {
                    join = b;
                    break;
                }
                if (meets(batch, e)) break;
            }
        if (join == batchCount_) {
            if (batches_.size() == batchCount_) batches_.emplace_back();
            Batch& fresh = batches_[batchCount_++];
            fresh.program = e.bounded ? program : -1;  // unbounded items are joined by nothing
            fresh.texture = texture;
            fresh.extent = e;
            fresh.items.clear();
            fresh.items.push_back(i);
        } else {
            batches_[join].extent.Add(e);
            batches_[join].items.push_back(i);
        }
    }
}

void GlRenderer::DrawWorld(const Camera* camera) {
    auto& reg = RenderRegistry::Get();
    // Lights: global ones add up to the ambient term, point lights go to the shader.
    lightCount_ = -1;
    ambient_[0] = ambient_[1] = ambient_[2] = 0;
    bool anyGlobal = false;
    int points = 0;
    std::vector<const Light2D*>& pointLights = pointLights_;
    pointLights.clear();
    for (const Light2D* l : reg.lights) {
        if (!l->enabled() || !l->gameObject().activeInHierarchy()) continue;
        if (lightCount_ < 0) lightCount_ = 0;
        if (l->lightType == Light2D::LightType::Global) {
            anyGlobal = true;
            ambient_[0] += l->color.r * l->intensity;
            ambient_[1] += l->color.g * l->intensity;
            ambient_[2] += l->color.b * l->intensity;
        } else if (points < 8) {
            const Vector3 p = l->transform().position();
            lightPos_[points * 4 + 0] = p.x;
            lightPos_[points * 4 + 1] = p.y;
            lightPos_[points * 4 + 2] = l->pointLightOuterRadius;
            lightPos_[points * 4 + 3] = l->intensity;
            lightColor_[points * 3 + 0] = l->color.r;
            lightColor_[points * 3 + 1] = l->color.g;
            lightColor_[points * 3 + 2] = l->color.b;
            pointLights.push_back(l);
            ++points;
        }
    }
    if (lightCount_ >= 0) {
        lightCount_ = points;
        if (!anyGlobal) ambient_[0] = ambient_[1] = ambient_[2] = 0.55f;  // dim, lights show
    }

    items_.clear();
    for (SpriteRenderer* s : reg.sprites)
        if (s->enabled())
            items_.push_back(
                {s->sortingLayer, s->sortingOrder, 1, s->enableSerial(), kSprite, s, -1});
    for (ShadowCaster2D* sc : reg.shadowCasters) {
        if (!sc->castsShadows || !sc->enabled()) continue;
        auto* s = sc->GetComponent<SpriteRenderer>();
        if (!s || !s->isActiveAndEnabled()) continue;
        for (size_t li = 0; li < pointLights.size(); ++li)
            items_.push_back({s->sortingLayer, s->sortingOrder, 0, s->enableSerial(), kShadow, s,
                              static_cast<int>(li)});
    }
    for (Text* t : reg.texts)
        if (t->worldSpace && t->enabled())
            items_.push_back({t->sortingLayer, t->sortingOrder, 1, 0, kText, t, -1});
    for (TrailRenderer* t : reg.trails)
        if (t->enabled())
            items_.push_back(
                {t->sortingLayer, t->sortingOrder, 1, t->enableSerial(), kTrail, t, -1});
    for (ParticleSystem* p : reg.particles)
        if (p->enabled())
            items_.push_back(
                {p->sortingLayer, p->sortingOrder, 1, p->enableSerial(), kParticles, p, -1});
    // The place in the list settles ties as a stable sort would, without its buffer.
    for (size_t i = 0; i < items_.size(); ++i) items_[i].index = static_cast<uint32_t>(i);
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.sub != b.sub) return a.sub < b.sub;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.index < b.index;
    });

    PlanBatches();

    float vp[16];
    camera->ViewProjection(vp);
    SetViewProj(vp);
    for (size_t b = 0; b < batchCount_; ++b) {
        for (uint32_t index : batches_[b].items) {
            const Item& it = items_[index];
            switch (it.type) {
                case kSprite:
                    EmitSprite(*static_cast<SpriteRenderer*>(it.ptr), false, nullptr);
                    break;
                case kShadow:
                    EmitSprite(*static_cast<SpriteRenderer*>(it.ptr), true,
                               pointLights[static_cast<size_t>(it.light)]);
                    break;
                case kText:
                    EmitText(*static_cast<Text*>(it.ptr));
                    break;
                case kTrail:
                    EmitTrail(*static_cast<TrailRenderer*>(it.ptr));
                    break;
                case kParticles:
                    EmitParticles(*static_cast<ParticleSystem*>(it.ptr));
                    break;
            }
        }
    }
    Flush();
}

void GlRenderer::PostProcess(int width, int height) {
    const Volume* volume = nullptr;
    for (const Volume* v : RenderRegistry::Get().volumes)
        if (v->enabled() && v->profile) volume = v;
    const VolumeProfile* prof = volume ? volume->profile.get() : nullptr;
    const float w = volume ? Mathf::Clamp01(volume->weight) : 0;
    auto active = [&](auto* c) { return c && c->active ? c : nullptr; };
    const Vignette* vig = prof ? active(prof->Get<Vignette>()) : nullptr;
    const ChromaticAberration* ca = prof ? active(prof->Get<ChromaticAberration>()) : nullptr;
    const ColorAdjustments* adj = prof ? active(prof->Get<ColorAdjustments>()) : nullptr;
    const LensDistortion* lens = prof ? active(prof->Get<LensDistortion>()) : nullptr;
    const Bloom* bloom = prof ? active(prof->Get<Bloom>()) : nullptr;

    glDisable(GL_BLEND);
    float bloomIntensity = 0;
    if (bloom && bloom->intensity > 0) {
        const int bw = std::max(1, width / 4), bh = std::max(1, height / 4);
        bloomA_.Ensure(bw, bh);
        bloomB_.Ensure(bw, bh);
        glViewport(0, 0, bw, bh);
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene_.tex);
        glUseProgram(bright_);
        glUniform1i(glGetUniformLocation(bright_, "u_src"), 0);
        glUniform1f(glGetUniformLocation(bright_, "u_threshold"), bloom->threshold);
        Fullscreen(bright_);
        const float spread = 1.0f + bloom->scatter * 2.0f;
        for (int pass = 0; pass < 2; ++pass) {
            const float r = spread * static_cast<float>(pass + 1);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomA_.tex);
            glUseProgram(blur_);
            glUniform1i(glGetUniformLocation(blur_, "u_src"), 0);
            glUniform2f(glGetUniformLocation(blur_, "u_step"), r / static_cast<float>(bw), 0);
            Fullscreen(blur_);
            glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
            glBindTexture(GL_TEXTURE_2D, bloomB_.tex);
            glUseProgram(blur_);
            glUniform2f(glGetUniformLocation(blur_, "u_step"), 0, r / static_cast<float>(bh));
            Fullscreen(blur_);
        }
        bloomIntensity = bloom->intensity * w;
    }

    glViewport(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, final_.fbo);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomIntensity > 0 ? bloomA_.tex : white_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.tex);
    GLuint p = composite_;
    glUseProgram(p);
    auto U = [&](const char* n) { return glGetUniformLocation(p, n); };
    glUniform1i(U("u_scene"), 0);
    glUniform1i(U("u_bloom"), 1);
    glUniform1f(U("u_aspect"), static_cast<float>(width) / static_cast<float>(height));
    glUniform1f(U("u_distortion"), lens ? lens->intensity * w : 0);
    glUniform1f(U("u_distScale"), lens ? lens->scale : 1);
    glUniform1f(U("u_chroma"), ca ? Mathf::Clamp01(ca->intensity) * w : 0);
    glUniform1f(U("u_bloomIntensity"), bloomIntensity);
    const Color tint = bloom ? bloom->tint : Color::White();
    glUniform3f(U("u_bloomTint"), tint.r, tint.g, tint.b);
    glUniform1f(U("u_exposure"), adj ? adj->postExposure * w : 0);
    glUniform1f(U("u_contrast"), adj ? adj->contrast * w : 0);
    glUniform1f(U("u_saturation"), adj ? adj->saturation * w : 0);
    glUniform1f(U("u_vignette"), vig ? Mathf::Clamp01(vig->intensity) * w : 0);
    glUniform1f(U("u_vigSmooth"), vig ? vig->smoothness : 0.4f);
    const Color vc = vig ? vig->color : Color::Black();
    glUniform3f(U("u_vigColor"), vc.r, vc.g, vc.b);
    Fullscreen(p);
    currentTexture_ = scene_.tex;
    glEnable(GL_BLEND);
}

void GlRenderer::DrawScreen(int width, int height) {
    ScreenDraw::Paint(screen_);
    const auto& cmds = screen_.commands();
    if (cmds.empty()) return;
    Vector2 canvas{-1, -1};
    bool scissor = false;
    ScreenRect clip;
    for (const ScreenCommand& c : cmds) {
        if (c.canvasSize != canvas) {
            canvas = c.canvasSize;
            const float m[16] = {2 / canvas.x, 0,  0, 0, 0, 2 / canvas.y, 0, 0, 0, 0, 1, 0,
                                 -1,           -1, 0, 1};
            SetViewProj(m);
        }
        if (c.clipped != scissor || (c.clipped && !(c.clip == clip))) {
            Flush();
            scissor = c.clipped;
            clip = c.clip;
            if (scissor) {
                glEnable(GL_SCISSOR_TEST);
                const float sx = static_cast<float>(width) / canvas.x,
                            sy = static_cast<float>(height) / canvas.y;
                glScissor(static_cast<GLint>(std::floor(clip.x * sx)),
                          static_cast<GLint>(std::floor(clip.y * sy)),
                          static_cast<GLsizei>(std::ceil(clip.width * sx)),
                          static_cast<GLsizei>(std::ceil(clip.height * sy)));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
        }
        UseProgram(ShaderKind::Sprite);
        if (c.kind == ScreenCommand::Kind::Quad) {
            const ScreenQuad& q = c.quad;
            Vertex proto{};
            Fill4(&proto.r, q.color);
            const Sprite* sp = q.sprite.get();
            int shape = sp ? static_cast<int>(sp->shape) : (q.cornerRadius > 0 ? 1 : 0);
            float param = q.cornerRadius;
            if (sp && sp->shape == SpriteShape::Ring) param = sp->ringWidth;
            if (sp && sp->shape == SpriteShape::WaveStrip) param = sp->waveAmplitude;
            if (sp && sp->shape == SpriteShape::RoundedSquare && q.cornerRadius <= 0)
                param = sp->cornerRadius;
            Fill4(proto.shape, static_cast<float>(shape), param, 0, 0);
            Fill4(proto.p0, static_cast<float>(q.fillMethod), Mathf::Clamp01(q.fillAmount),
                  static_cast<float>(q.fillOrigin), q.fillClockwise ? 1.0f : 0.0f);
            if (sp) Fill4(proto.p3, sp->waveFrequency, sp->waveSpeed, 0, 0);
            if (sp && sp->shape == SpriteShape::Texture && sp->texture)
                BindTexture(TextureFor(*sp->texture));
            Vertex quad[4];
            BuildQuad(quad, proto, q.rect.center(), q.rotation * Mathf::Deg2Rad,
                      q.rect.width * 0.5f, q.rect.height * 0.5f, 0, 0, 0, 1, 1, false, false);
            PushQuad(quad);
        } else {
            BindTexture(TextureFor(*c.atlas));
            Vertex proto{};
            Fill4(proto.shape, static_cast<float>(kShapeTexture), 0, 0, 0);
            const auto& glyphs = screen_.glyphs();
            for (uint32_t i = 0; i < c.glyphCount; ++i) {
                const GlyphQuad& g = glyphs[c.firstGlyph + i];
                Color col = g.color;
                col.a *= c.alpha;
                const float xs[4] = {g.x0, g.x1, g.x1, g.x0}, ys[4] = {g.y0, g.y0, g.y1, g.y1};
                const float us[4] = {g.u0, g.u1, g.u1, g.u0}, vs[4] = {g.v0, g.v0, g.v1, g.v1};
                Vertex quad[4];
                for (int k = 0; k < 4; ++k) {
                    quad[k] = proto;
                    quad[k].x = c.textOrigin.x + xs[k] * c.textScale;
                    quad[k].y = c.textOrigin.y + ys[k] * c.textScale;
                    quad[k].u = us[k];
                    quad[k].v = vs[k];
                    Fill4(&quad[k].r, col);
                }
                PushQuad(quad);
            }
        }
    }
    Flush();
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::Render(int width, int height, bool present) {
    stats_ = {};
    width = std::max(1, width);
    height = std::max(1, height);
    Camera::SetScreenSize(width, height);
    scene_.Ensure(width, height);
    final_.Ensure(width, height);
    currentProgram_ = -1;
    currentTexture_ = 0;
    pendingTexture_ = 0;
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Shaders write premultiplied colour.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    glViewport(0, 0, width, height);
    const Camera* cam = Camera::main();
    const Color bg = cam ? cam->backgroundColor : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (cam) DrawWorld(cam);

    PostProcess(width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, final_.fbo);
    glViewport(0, 0, width, height);
    currentProgram_ = -1;
    pendingTexture_ = 0;
    std::memset(viewProj_, 0, sizeof viewProj_);
    DrawScreen(width, height);

    if (present) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, final_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        ++stats_.drawCalls;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!final_.fbo) return false;
    width = final_.w;
    height = final_.h;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, final_.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(height - 1 - y) * row], row);
    return true;
}

bool GlRenderer::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w, h;
    if (!ReadPixels(rgba, w, h)) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) Log::Error("Could not save the screenshot {}: {}", path, IMG_GetError());
    return ok;
}

// --- The context ---------------------------------------------------------------------------

class SdlRenderContext final : public RenderContext {
public:
    SdlRenderContext(SDL_Window* w, SDL_GLContext c, bool offscreen)
        : window_(w), context_(c), offscreen_(offscreen) {
        renderer_ = std::make_unique<GlRenderer>();
    }
    ~SdlRenderContext() override {
        renderer_.reset();
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* window() const override { return window_; }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
    bool offscreen() const override { return offscreen_; }
    WorldRenderer& renderer() override { return *renderer_; }
    bool SetVSync(bool on) override { return ApplySwapInterval(on, offscreen_); }

    /// Adaptive where the driver has it (a late frame tears rather than waiting a whole
    /// refresh), else plain. True when swaps now wait for the display.
    static bool ApplySwapInterval(bool on, bool offscreen) {
#ifdef __EMSCRIPTEN__
        // The page draws in the browser's animation frames, which follow the display.
        (void)on;
        (void)offscreen;
        return true;
#endif
        if (on && !offscreen) {
            if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)
                return SDL_GL_GetSwapInterval() != 0;
        }
        SDL_GL_SetSwapInterval(0);
        return false;
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    bool offscreen_;
    std::unique_ptr<GlRenderer> renderer_;
};

std::unique_ptr<RenderContext> TryCreate(const ContextOptions& o, const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Warning("No video ({}): {}", driver ? driver : "default", SDL_GetError());
        return nullptr;
    }
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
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
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        Log::Warning("No GL context ({}): {}", driver ? driver : "default", SDL_GetError());
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, c);
    // The GL driver stays loaded for the life of the process: unloading it at exit gains
    // nothing and leaves its allocations unattributable for the leak checker.
    static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    SdlRenderContext::ApplySwapInterval(o.vsync, offscreen);
    Log::Info("Drawing with {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return std::make_unique<SdlRenderContext>(w, c, offscreen);
}

}  // namespace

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
