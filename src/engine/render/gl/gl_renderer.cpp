// Drawing with GL ES 3.0: the draw list's batches as quads, the post passes, the screen
// layer and screenshots.
#include "engine/render/gl/gl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/file_write.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/startup_trace.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/bloom_kernel.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_draw.h"
#include "engine/render/shader_source.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"

namespace kolvant::gl {

namespace {

// The index buffer is filled once for this many quads, so a batch must not exceed it. PushQuad
// flushes at 16384 quads, which are 65536 vertices.
constexpr int kMaxQuads = 16384;
constexpr int kShapeTexture = static_cast<int>(SpriteShape::Texture);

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
void Fill4(float* dst, const Vector4& v) {
    Fill4(dst, v.x, v.y, v.z, v.w);
}

// A quad of half-size (hx, hy) plus `pad`, centred at `center`, rotated by `angle` radians.
void BuildQuad(Vertex out[4], const Vertex& proto, Vector2 center, float angle, float hx, float hy,
               float pad, float u0, float v0, float u1, float v1, bool flipX, bool flipY) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float ex = hx + pad, ey = hy + pad;
    // The corners run (-,-), (+,-), (+,+), (-,+), the order the shared index pattern expects.
    // EmitText, EmitTrail and DrawScreen lay out their own corners in the same order.
    const float lxs[4] = {-ex, ex, ex, -ex};
    const float lys[4] = {-ey, -ey, ey, ey};
    for (int i = 0; i < 4; ++i) {
        Vertex& v = out[i];
        v = proto;
        v.x = center.x + lxs[i] * c - lys[i] * s;
        v.y = center.y + lxs[i] * s + lys[i] * c;
        // uv spans the sprite itself; the padding extrapolates beyond [0, 1].
        const float tu = (lxs[i] / std::max(hx, 1e-6f)) * 0.5f + 0.5f;
        // With hy 1 and a pad of 0.5 the lower corner lies at -1.5 and gets tv -0.25, the upper
        // one 1.25. The floor of 1e-6 keeps a zero size from dividing by zero.
        const float tv = (lys[i] / std::max(hy, 1e-6f)) * 0.5f + 0.5f;
        const float fu = flipX ? 1 - tu : tu, fv = flipY ? 1 - tv : tv;
        v.u = u0 + (u1 - u0) * fu;
        v.v = v0 + (v1 - v0) * fv;
        // The local position is mirrored together with the uv, so both name the same side of the
        // picture. hx and hy leave the padding out, so a corner in the padding has |lx| above hx.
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

// No sprite means shape 0, the id DrawScreen also gives a quad with neither a sprite nor a corner
// radius.
int ShapeId(const Sprite* s) {
    return s ? static_cast<int>(s->shape) : 0;
}

}  // namespace

// Cheap to call each frame, since it only rebuilds when the size changes. After a rebuild the
// contents are undefined, and its texture and framebuffer are left bound, so callers bind their
// own afterwards.
void GlRenderer::Target::Ensure(int width, int height) {
    if (fbo && w == width && h == height) return;
    Release();
    w = width;
    h = height;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering smooths the quarter-size bloom when it is stretched over the frame, and
    // clamping below keeps samples past an edge from fetching the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

void GlRenderer::Target::Release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (tex) glDeleteTextures(1, &tex);
    // The zeros make a second Release harmless and make the next Ensure build the target anew,
    // even at the same size.
    fbo = tex = 0;
}

// Needs a current GL context. No program is built here; each is linked when first needed, through
// the store opened in the initialiser.
GlRenderer::GlRenderer(const std::string& programFolder) : store_(OpenProgramStore(programFolder)) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    std::vector<uint32_t> indices(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q) {
        const uint32_t b = q * 4;
        // Two triangles share the diagonal from b to b + 2. Quad 1 gets 4, 5, 6 and 6, 7, 4.
        const uint32_t idx[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        std::memcpy(&indices[q * 6], idx, sizeof idx);
    }
    // The element buffer binding is part of the vertex array's state. With vao_ bound here, Flush
    // gets the indices back by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    // Each pointer remembers the buffer bound to GL_ARRAY_BUFFER at this moment, hence vbo_ was
    // bound above. A four-float attribute starts at the named member and reads on through the
    // floats after it, so reordering the members of Vertex breaks these calls.
    auto attr = [&](GLuint loc, int n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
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
    attr(9, 1, offsetof(Vertex, kind));
    // The full-screen passes draw without vertex data, so they get a vertex array with no
    // attribute enabled.
    glGenVertexArrays(1, &emptyVao_);

    // One white texel that Flush binds when a batch has no texture, and PostProcess when there is
    // no bloom.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    vertices_.reserve(kMaxQuads * 4);
}

// The context must still be current here, which is why SdlRenderContext resets the renderer before
// deleting it.
GlRenderer::~GlRenderer() {
    // Slots that were never linked hold id 0, which glDeleteProgram ignores.
    for (const QuadProgram& q : programs_) glDeleteProgram(q.id);
    for (const auto& flavours : plain_)
        for (const QuadProgram& q : flavours) glDeleteProgram(q.id);
    for (GLuint p : {bloom_, composite_, copy_})
        if (p) glDeleteProgram(p);
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.gl);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteVertexArrays(1, &emptyVao_);
    for (Target* t : {&scene_, &final_, &bloomA_, &bloomB_}) t->Release();
}

// A uniform the linked program does not use is reported as location -1, and glUniform calls ignore
// that. BindQuadProgram can therefore set the full list for each flavour without asking which ones
// exist.
GlRenderer::QuadProgram GlRenderer::LinkQuadProgram(const std::string& fragment,
                                                    std::string_view name,
                                                    const ProgramBinaryStore* store) {
    QuadProgram q;
    q.id = BuildProgram(shader_source::QuadVertex(), fragment, name, store);
    q.viewProj = glGetUniformLocation(q.id, "u_viewProj");
    q.tex = glGetUniformLocation(q.id, "u_tex");
    q.time = glGetUniformLocation(q.id, "u_time");
    q.lightCount = glGetUniformLocation(q.id, "u_lightCount");
    q.lightPos = glGetUniformLocation(q.id, "u_lightPos");
    q.lightColor = glGetUniformLocation(q.id, "u_lightColor");
    q.ambient = glGetUniformLocation(q.id, "u_ambient");
    return q;
}

// Several kinds may share one program, so the slot is that of the program and not of the kind
// asked for. The link happens on first use, and again when the value of KindsOfProgram has changed
// since, as the source is generated for the kinds it covers.
GlRenderer::QuadProgram& GlRenderer::ProgramOf(ShaderKind kind) {
    const ShaderKind program = MaterialKinds::ProgramOf(kind);
    const auto k = static_cast<size_t>(program.id);
    // Growing the vector may move its elements, so a reference returned earlier must not be kept
    // across another call.
    if (programs_.size() <= k) programs_.resize(k + 1);
    QuadProgram& q = programs_[k];
    const int kinds = MaterialKinds::KindsOfProgram(program);
    if (q.id && q.kinds != kinds) {
        glDeleteProgram(q.id);
        q.id = 0;
    }
    if (!q.id) {
        q = LinkQuadProgram(shader_source::QuadFragment(program), MaterialKinds::Get(program).name,
                            store_.get());
        q.kinds = kinds;
    }
    return q;
}

// Picks the program for the collected quads. The shared one is used once it is linked, up to date
// and has drawn before; until then a batch of one unlit kind gets a smaller program made for that
// kind alone, and WarmOneProgram readies the shared one in a later frame.
GlRenderer::QuadProgram& GlRenderer::ProgramOfBatch() {
    const ShaderKind program{currentProgram_};
    const auto p = static_cast<size_t>(program.id);
    const bool built = p < programs_.size() && programs_[p].id && programs_[p].drawn &&
                       programs_[p].kinds == MaterialKinds::KindsOfProgram(program);
    // A batchKind_ of -1 marks a mixed batch, which only the shared program can draw. So does a
    // lit quad, or a kind that does not belong to the program UseProgram settled on.
    if (built || batchKind_ < 0 || !batchUnlit_ ||
        !(MaterialKinds::ProgramOf(ShaderKind{batchKind_}) == program))
        return ProgramOf(program);
    ++stats_.plainBatches;
    const auto k = static_cast<size_t>(batchKind_);
    if (plain_.size() <= k) plain_.resize(k + 1);
    // Each kind has two slots, 0 without and 1 with a texture, linked separately on demand.
    QuadProgram& q = plain_[k][batchTextured_ ? 1 : 0];
    if (!q.id) {
        const ShaderKind kind{batchKind_};
        q = LinkQuadProgram(
            shader_source::PlainQuadFragment(kind, batchTextured_),
            MaterialKinds::Get(kind).name + (batchTextured_ ? " textured" : " unlit"),
            store_.get());
    }
    return q;
}

GLuint GlRenderer::BloomProgram() {
    if (!bloom_)
        bloom_ = BuildProgram(shader_source::FullscreenVertex(), shader_source::BloomFragment(),
                              "bloom", store_.get());
    return bloom_;
}

GLuint GlRenderer::CompositeProgram() {
    if (!composite_)
        composite_ = BuildProgram(shader_source::FullscreenVertex(),
                                  shader_source::CompositeFragment(), "composite", store_.get());
    return composite_;
}

// The first frame builds only the programs it draws, so the window shows sooner; each frame
// after it readies one more (the registered kinds, then the post passes'), so none waits until
// it first appears in play.
void GlRenderer::WarmOneProgram() {
    const int kinds = MaterialKinds::Count();
    for (int k = 0; k < kinds; ++k) {
        // A kind that draws with another kind's program is passed over, as that program is readied
        // under its own id.
        if (!(MaterialKinds::ProgramOf(ShaderKind{k}) == ShaderKind{k})) continue;
        if (static_cast<size_t>(k) < programs_.size() && programs_[static_cast<size_t>(k)].id &&
            programs_[static_cast<size_t>(k)].drawn &&
            programs_[static_cast<size_t>(k)].kinds == MaterialKinds::KindsOfProgram({k}))
            continue;
        QuadProgram& q = ProgramOf(ShaderKind{k});
        // The driver compiles a program for its draw state on its first draw; a draw of
        // three equal corners covers no pixel.
        glUseProgram(q.id);
        boundProgram_ = q.id;
        // The program is bound but its uniforms were not uploaded. Clearing this makes
        // BindQuadProgram set them before the first real draw, even if that uses the same program.
        uniformsSet_ = false;
        // From now on ProgramOfBatch may choose this program over a plain one.
        q.drawn = true;
        currentProgram_ = -1;
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // Zeroed vertices put all three corners on one point, whatever the matrix is.
        const Vertex nothing[3] = {};
        glBufferData(GL_ARRAY_BUFFER, sizeof nothing, nothing, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.programsReadied;
        return;
    }
    // Reached once no registered kind is left to ready. Bloom is built in one frame and the
    // composite in a later one, keeping to one program a frame.
    if (!bloom_ || !composite_) {
        if (!bloom_)
            BloomProgram();
        else
            CompositeProgram();
        ++stats_.programsReadied;
    }
}

// Which program draws is settled when the batch is drawn (see ProgramOfBatch).
void GlRenderer::UseProgram(ShaderKind kind) {
    // Programs are compared rather than kinds, so two kinds with a shared program stay in one
    // batch.
    const int program = MaterialKinds::ProgramOf(kind).id;
    if (program == currentProgram_) return;
    // Flush has to come before the assignment, because ProgramOfBatch reads currentProgram_ to
    // draw the quads already collected.
    Flush();
    currentProgram_ = program;
    ++stats_.shaderSwitches;
}

// Uploads the uniforms only when the program changes or uniformsSet_ was cleared. Code that calls
// glUseProgram itself must update boundProgram_ and clear uniformsSet_, or the next batch draws
// with stale values.
void GlRenderer::BindQuadProgram(const QuadProgram& q) {
    if (q.id == boundProgram_ && uniformsSet_) return;
    glUseProgram(q.id);
    boundProgram_ = q.id;
    boundViewProj_ = q.viewProj;
    uniformsSet_ = true;
    glUniformMatrix4fv(q.viewProj, 1, GL_FALSE, viewProj_);
    glUniform1i(q.tex, 0);
    // Without an engine there is no clock to read, so the time stays 0.
    glUniform1f(q.time, Engine::Exists() ? Time::time() : 0.0f);
    glUniform1i(q.lightCount, lights_.count);
    // The full arrays go up whatever the count is, so both must have room for kMaxPointLights
    // entries.
    glUniform4fv(q.lightPos, shader_source::kMaxPointLights, lights_.position);
    glUniform3fv(q.lightColor, shader_source::kMaxPointLights, lights_.color);
    glUniform3fv(q.ambient, 1, lights_.ambient);
}

// Quads already collected were placed for the old matrix and are drawn before it is replaced. If a
// quad program is bound with its uniforms set, the new matrix goes straight to it; otherwise
// BindQuadProgram uploads it later.
void GlRenderer::SetViewProj(const float m[16]) {
    if (std::memcmp(m, viewProj_, sizeof viewProj_) == 0) return;
    Flush();
    std::memcpy(viewProj_, m, sizeof viewProj_);
    if (uniformsSet_) glUniformMatrix4fv(boundViewProj_, 1, GL_FALSE, viewProj_);
}
void GlRenderer::BindTexture(GLuint tex) {
    // Untextured shapes never sample, so they draw with whatever is bound.
    if (tex == 0 || tex == pendingTexture_) return;
    // While pendingTexture_ is 0 the collected quads are all untextured, so they can join the
    // batch of the new texture: two plain shapes followed by a glyph need one draw call. The GL
    // bind itself waits for Flush.
    if (!vertices_.empty() && pendingTexture_ != 0) Flush();
    pendingTexture_ = tex;
}

// Uploads the pixels when the version differs from the one last sent. Filter and wrap are applied
// in the same step, so a change to them shows only with a new version of the texture.
GLuint GlRenderer::TextureFor(const Texture2D& t) {
    GlTexture& g = textures_[t.id()];
    if (!g.gl) glGenTextures(1, &g.gl);
    if (g.version != t.version()) {
        glBindTexture(GL_TEXTURE_2D, g.gl);
        // The upload replaced what the texture unit held. If this did not follow, Flush could skip
        // a bind it needs.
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

// Draws the collected quads in one call and empties the list. Whatever changes state the batch
// depends on, such as the matrix, program, texture, scissor or framebuffer, must flush first.
void GlRenderer::Flush() {
    if (vertices_.empty()) return;
    QuadProgram& program = ProgramOfBatch();
    BindQuadProgram(program);
    program.drawn = true;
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
    // With an element buffer bound, the null pointer means offset 0 in it. The prefix of quads * 6
    // indices fits any batch, as the pattern is the same for each quad.
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.quads += quads;
    vertices_.clear();
}

void GlRenderer::PushQuad(const Vertex corners[4]) {
    // This comes before the flags are read, because a flush empties the list and the quad below
    // then starts a batch with flags of its own.
    if (vertices_.size() >= static_cast<size_t>(kMaxQuads) * 4) Flush();
    // What the quad leaves out, read as the shaders read it (every corner carries the same).
    const Vertex& v = corners[0];
    // Ids travel as floats; adding 0.5 before the cut rounds to the nearest, so 2.9999 still gives
    // 3.
    const int kind = static_cast<int>(v.kind + 0.5f);
    const bool unlit = v.shape[2] < 0.5f;
    // Counts as textured only when the quad shows a plain texture, without a fill method or a
    // pattern. The plain textured program is chosen when this holds for the whole batch.
    const bool textured =
        static_cast<int>(v.shape[0] + 0.5f) == kShapeTexture &&
        static_cast<int>(v.p0[0] + 0.5f) == static_cast<int>(FillMethod::None) &&
        static_cast<int>(v.shape[3] + 0.5f) <= static_cast<int>(FillPattern::None);
    if (vertices_.empty()) {
        batchKind_ = kind;
        batchUnlit_ = unlit;
        batchTextured_ = textured;
    } else {
        // Once mixed, the batch stays mixed: real kinds differ from -1, so later quads set it to
        // -1 again.
        if (kind != batchKind_) batchKind_ = -1;
        // One lit quad clears the flag for the rest of the batch.
        batchUnlit_ = batchUnlit_ && unlit;
        batchTextured_ = batchTextured_ && textured;
    }
    vertices_.insert(vertices_.end(), corners, corners + 4);
}

// Draws three vertices without attributes, so the vertex shader has to place them itself. The
// caller binds the target and textures and sets the uniforms first. Afterwards the quad state is
// marked unknown, so the next batch binds its program again.
void GlRenderer::Fullscreen(GLuint program) {
    glUseProgram(program);
    boundProgram_ = program;
    uniformsSet_ = false;
    currentProgram_ = -1;
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.postPasses;
}

// Turns one sprite into one quad, or into its shadow from `light`, which is read only when
// `shadow` is set and must then not be null. The colour, shape and p slots of `proto` are filled
// first and BuildQuad copies them to the four corners.
void GlRenderer::EmitSprite(SpriteRenderer& sr, bool shadow, const Light2D* light) {
    static const int colorId = Shader::PropertyToID("_Color");
    static const int patternId = Shader::PropertyToID("_Pattern");
    static const int mainTexId = Shader::PropertyToID("_MainTex");
    const Material& mat = *sr.sharedMaterial();
    const MaterialPropertyBlock& block = sr.propertyBlock();
    // Values are looked up through the property block and the material together, so one object can
    // differ from others that share its material.
    const MaterialValues values(block, mat);
    const Sprite* sp = sr.sprite.get();
    const Transform& t = sr.transform();
    const Vector3 scale = t.lossyScale();
    const Vector2 local = sr.LocalSize();
    // Half sizes are taken without sign, so a negative scale does not turn the corner order over;
    // mirroring comes from flipX and flipY.
    const float hx = std::fabs(local.x * scale.x) * 0.5f, hy = std::fabs(local.y * scale.y) * 0.5f;
    if (hx <= 0 || hy <= 0) return;
    Vector3 pos3 = t.position();
    Vector2 center{pos3.x, pos3.y};
    // A shadow is a dark copy of the sprite's shape, drawn as a plain sprite.
    const ShaderKind kind = shadow ? ShaderKind::Sprite : mat.shader();
    const MaterialKind& look = MaterialKinds::Get(kind);

    Vertex proto{};
    const Color matColor = values.ColorOf(colorId);
    // A kind with tintByColor off takes only the alpha of _Color and keeps the sprite's own red,
    // green and blue. Alphas of 0.5 and 0.5 give 0.25 in both cases.
    Color tint = sr.color * matColor;
    if (!MaterialKinds::Get(mat.shader()).tintByColor)
        tint = sr.color.WithAlpha(sr.color.a * matColor.a);
    const int shape = ShapeId(sp);
    float shapeParam = 0;
    // One slot serves several shapes: a corner radius, a ring width or a wave amplitude. The
    // radius grows with the smaller scale, so 0.2 at a scale of 3 by 2 becomes 0.4, while a sliced
    // sprite keeps 0.2 at any scale.
    if (sp) {
        if (sp->shape == SpriteShape::RoundedSquare)
            shapeParam = sp->cornerRadius * std::min(scale.x, scale.y);
        if (sp->shape == SpriteShape::Ring) shapeParam = sp->ringWidth;
        if (sp->shape == SpriteShape::WaveStrip) shapeParam = sp->waveAmplitude;
        if (sr.drawMode == SpriteDrawMode::Sliced && sp->shape == SpriteShape::RoundedSquare)
            shapeParam = sp->cornerRadius;
    }
    const float pattern = !shadow && look.patterned ? values.Float(patternId) : 0.0f;
    Fill4(proto.shape, static_cast<float>(shape), shapeParam, mat.lit ? 1.0f : 0.0f, pattern);
    // Set for shadows too, so the shadow of a wave strip gets the same wave. The two zeros are
    // left for look.pack, which fills p3[2] and p3[3] below.
    if (sp) Fill4(proto.p3, sp->waveFrequency, sp->waveSpeed, 0, 0);
    float pad = 0;

    if (shadow) {
        // Pushed away from the light, darker the nearer the light is.
        const Vector3 lp = light->transform().position();
        Vector2 away = center - Vector2(lp.x, lp.y);
        const float dist = glm::length(away);
        const float reach = light->pointLightOuterRadius;
        // At distance 2 from a light with reach 5 and intensity 1 the strength is 0.6, which gives
        // an opaque sprite a shadow alpha of 0.27. The floor on the reach avoids a division by
        // zero.
        const float strength = Mathf::Clamp01(1 - dist / std::max(reach, 1e-3f)) * light->intensity;
        // Shadows too faint to see are skipped. A sprite right at the light has no direction to be
        // pushed in, and the next line would divide by almost zero.
        if (strength <= 0.01f || dist < 1e-4f) return;
        // Larger sprites throw their shadow further: a smaller half size of 0.5 gives 0.245 units.
        center += away / dist * (0.12f + 0.25f * std::min(hx, hy));
        tint = Color(0, 0, 0, 0.45f * Mathf::Clamp01(strength) * sr.color.a);
        // A textured sprite casts a shadow of shape 0, so no texture is needed. The last two zeros
        // turn lighting and the pattern off.
        Fill4(proto.shape, shape == kShapeTexture ? 0.0f : static_cast<float>(shape), shapeParam, 0,
              0);
    } else {
        // pack writes the kind's own parameters. It gets only the last two slots of p3, because
        // the first two hold the wave.
        if (look.pack) {
            QuadParams q;
            look.pack(values, q);
            Fill4(proto.p0, q.p0);
            Fill4(proto.p1, q.p1);
            Fill4(proto.p2, q.p2);
            proto.p3[2] = q.p3zw.x;
            proto.p3[3] = q.p3zw.y;
        }
        // Padding widens the quad beyond the sprite for kinds that draw outside it; the uv and hx,
        // hy still describe the unpadded sprite.
        if (look.padding) pad = look.padding(values, hx, hy);
    }
    Fill4(&proto.r, tint);
    proto.kind = static_cast<float>(kind.id);

    TexturePtr tex;
    if (!shadow) {
        // A backdrop kind takes its texture from the object's block first, then from the material,
        // and falls back to the sprite's texture below.
        if (look.backdrop) {
            tex = block.GetTexture(mainTexId);
            if (!tex) tex = mat.GetTexture(mainTexId);
        }
        if (!tex && sp && sp->shape == SpriteShape::Texture) tex = sp->texture;
    }
    // UseProgram and BindTexture may both flush earlier quads, so they come before PushQuad, which
    // adds to whatever batch is then open.
    UseProgram(kind);
    if (tex)
        BindTexture(TextureFor(*tex));
    else if (!shadow && (look.backdrop || shape == kShapeTexture))
        BindTexture(white_);
    Vertex quad[4];
    BuildQuad(quad, proto, center, ZAngle(t), hx, hy, pad, 0, 0, 1, 1, sr.flipX, sr.flipY);
    PushQuad(quad);
}

// The glyph quads come from the text's layout in pixels; each corner is scaled, rotated and moved
// here on the CPU, so a whole text can share a batch with sprites using the same program and
// atlas.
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
            // Pixels become world units before the rotation: an edge at 50 with worldUnitsPerPixel
            // 0.02 and a scale of 1 lies 1 unit from the text's position.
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

// Draws a ribbon with one quad between each two neighbouring points. Both quads that meet at a
// point compute the same width, colour and normal there, so they join without a gap.
void GlRenderer::EmitTrail(TrailRenderer& tr) {
    static const int colorId = Shader::PropertyToID("_Color");
    const auto& pts = tr.points();
    // A single point has no direction and no length to draw.
    if (pts.size() < 2) return;
    const Material& mat = *tr.sharedMaterial();
    const MaterialKind& look = MaterialKinds::Get(mat.shader());
    const Color matColor = mat.GetColor(colorId);
    UseProgram(mat.shader());
    Vertex proto{};
    if (look.pack) {
        QuadParams q;
        look.pack(MaterialValues(tr.propertyBlock(), mat), q);
        Fill4(proto.p0, q.p0);
        Fill4(proto.p1, q.p1);
        Fill4(proto.p2, q.p2);
        proto.p3[2] = q.p3zw.x;
        proto.p3[3] = q.p3zw.y;
    }
    Fill4(proto.shape, 0, 0, mat.lit ? 1.0f : 0.0f, 0);
    proto.kind = static_cast<float>(mat.shader().id);
    const double now = Time::timeAsDouble();
    // The floor keeps a trail time of zero from dividing by zero; its points then count as expired
    // as soon as any time has passed.
    const float life = std::max(tr.time, 1e-4f);
    // Gives the unit normal at point i, taken from the line between its two neighbours, or from
    // the one segment there is at either end. A trail running right has d (1, 0) and normal (0,
    // 1). Points that coincide have no direction and fall back to the same (0, 1).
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
            // Half the width at this age: from 1 to 0 with a multiplier of 1, age 0.25 gives 0.375
            // to each side.
            const float w =
                Mathf::LerpUnclamped(tr.startWidth, tr.endWidth, age) * tr.widthMultiplier * 0.5f;
            const Color col = Mathf::Lerp(tr.startColor, tr.endColor, age) * matColor;
            const Vector2 n = side(idx[e]);
            for (int sgn = 0; sgn < 2; ++sgn) {
                // Maps the end and the side to BuildQuad's corner order: 0 and 1 along the lower
                // side, then 2 and 3 back along the upper. Another order would make the two
                // triangles cross.
                Vertex& v = quad[e == 0 ? (sgn == 0 ? 0 : 3) : (sgn == 0 ? 1 : 2)];
                v = proto;
                const float dir = sgn == 0 ? -1.0f : 1.0f;
                v.x = pt.position.x + n.x * w * dir;
                v.y = pt.position.y + n.y * w * dir;
                // Unlike in the other quads, lx holds the age and ly the side, -1 or 1, so a
                // shader can shade along and across the ribbon. The half sizes are 1 to match.
                v.lx = age;
                v.ly = dir;
                v.hx = v.hy = 1;
                Fill4(&v.r, col);
            }
        }
        PushQuad(quad);
    }
}

// Each particle becomes one circle quad. The prototype is shared and only its colour changes from
// one to the next.
void GlRenderer::EmitParticles(ParticleSystem& ps) {
    static const int colorId = Shader::PropertyToID("_Color");
    if (ps.particles().empty()) return;
    const Material& mat = *ps.sharedMaterial();
    UseProgram(ShaderKind::Particle);
    const Color matColor = mat.GetColor(colorId);
    // World-space particles already hold world positions. Others are offset by the system's
    // position alone; its rotation and scale are not applied.
    const Vector3 origin = ps.main.worldSpace ? Vector3(0) : ps.transform().position();
    Vertex proto{};
    Fill4(proto.shape, static_cast<float>(SpriteShape::Circle), 0, mat.lit ? 1.0f : 0.0f, 0);
    proto.kind = static_cast<float>(ShaderKind::Particle.id);
    // Runs parallel to particles(): entry i of both describes the same particle, so the two must
    // have the same length and order.
    const auto& looks = ps.looks();
    for (size_t i = 0, n = ps.particles().size(); i < n; ++i) {
        const ParticleSystem::Particle& p = ps.particles()[i];
        const ParticleSystem::Look& look = looks[i];
        const float life = Mathf::Clamp01(p.age / p.lifetime);
        // A shrinking particle ends at 30% of its size. At half its life a size of 1 becomes 0.65,
        // so a half size of 0.325.
        const float size = look.size * (ps.shrink ? 1 - life * 0.7f : 1) * 0.5f;
        Color col = look.color * matColor;
        // The fade is slow at first: half way through, 75% of the alpha is left, and at the end
        // none.
        if (ps.fadeOut) col.a *= 1 - life * life;
        Fill4(&proto.r, col);
        Vertex quad[4];
        BuildQuad(quad, proto, {origin.x + p.position.x, origin.y + p.position.y}, 0, size, size, 0,
                  0, 0, 1, 1, false, false);
        PushQuad(quad);
    }
}

// Sends the sorted list to the Emit methods in its own order. They merge neighbours into one draw
// call where program and texture allow, so the order built by the list decides how many calls are
// made.
void GlRenderer::DrawWorld(const Camera* camera) {
    float vp[16];
    camera->ViewProjection(vp);
    SetViewProj(vp);
    const auto& items = list_.items();
    for (size_t b = 0; b < list_.batchCount(); ++b) {
        for (uint32_t index : list_.batch(b).items) {
            const DrawList::Item& it = items[index];
            // The type tag is the only record of what `ptr` points to, so a new item type needs
            // its own case with the matching cast.
            switch (it.type) {
                case DrawList::ItemType::Sprite:
                    EmitSprite(*static_cast<SpriteRenderer*>(it.ptr), false, nullptr);
                    break;
                case DrawList::ItemType::Shadow:
                    // The item stores an index into the lights gathered this frame, so the list
                    // must have been built from the same lights_.
                    EmitSprite(*static_cast<SpriteRenderer*>(it.ptr), true,
                               lights_.pointLights[static_cast<size_t>(it.light)]);
                    break;
                case DrawList::ItemType::Text:
                    EmitText(*static_cast<Text*>(it.ptr));
                    break;
                case DrawList::ItemType::Trail:
                    EmitTrail(*static_cast<TrailRenderer*>(it.ptr));
                    break;
                case DrawList::ItemType::Particles:
                    EmitParticles(*static_cast<ParticleSystem*>(it.ptr));
                    break;
            }
        }
    }
    // The last batch has to be drawn while the scene target is still bound; PostProcess reads that
    // target next.
    Flush();
}

// Settles output_, which Render and ReadPixels rely on: the scene itself when no effect is on,
// null when the last pass drew into the window, otherwise final_. The scene target is only read
// here, so its picture stays whole.
void GlRenderer::PostProcess(int width, int height, bool present) {
    const Volume* volume = nullptr;
    // The volumes are not blended: the last enabled one with a profile decides alone.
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

    // The weight pulls a strength towards its neutral 0, so a bloom of 0.8 at weight 0.5 gives
    // 0.4. An effect that is missing or inactive gets its neutral value, which lets one composite
    // program serve any mix.
    const float bloomIntensity = bloom ? bloom->intensity * w : 0;
    const float distortion = lens ? lens->intensity * w : 0;
    const float distScale = lens ? lens->scale : 1;
    const float chroma = ca ? Mathf::Clamp01(ca->intensity) * w : 0;
    const float exposure = adj ? adj->postExposure * w : 0;
    const float contrast = adj ? adj->contrast * w : 0;
    const float saturation = adj ? adj->saturation * w : 0;
    const float vignette = vig ? Mathf::Clamp01(vig->intensity) * w : 0;
    // With nothing to change, the scene is the frame as it is.
    output_ = &scene_;
    if (bloomIntensity <= 0 && distortion == 0 && distScale == 1 && chroma == 0 && exposure == 0 &&
        contrast == 0 && saturation == 0 && vignette == 0)
        return;
    // Shown in the window, the last pass draws straight into it, so there is nothing to copy.
    output_ = present ? nullptr : &final_;

    // The passes replace what their target holds; with blending on, the previous contents would
    // show through.
    glDisable(GL_BLEND);
    if (bloomIntensity > 0) {
        // Bloom works at a quarter of the size, so 1920 by 1080 becomes 480 by 270. The floor of 1
        // keeps a tiny window from asking for an empty texture.
        const int bw = std::max(1, width / 4), bh = std::max(1, height / 4);
        bloomA_.Ensure(bw, bh);
        bloomB_.Ensure(bw, bh);
        const BloomKernel kernel = BloomKernel::For(bloom->scatter);
        glViewport(0, 0, bw, bh);
        glActiveTexture(GL_TEXTURE0);
        const GLuint bloomProgram = BloomProgram();
        glUseProgram(bloomProgram);
        boundProgram_ = bloomProgram;
        uniformsSet_ = false;
        auto U = [&](const char* n) { return glGetUniformLocation(bloomProgram, n); };
        glUniform1i(U("u_src"), 0);
        glUniform1i(U("u_radius"), kernel.radius);
        // The kernel is symmetric storage around a centre tap, so there are kMaxRadius weights on
        // either side and one in the middle. The full array is sent and u_radius tells how much of
        // it counts.
        glUniform1fv(U("u_weights"), 2 * BloomKernel::kMaxRadius + 1, kernel.weights);
        glUniform1f(U("u_threshold"), bloom->threshold);
        glUniform2f(U("u_targetSize"), static_cast<float>(bw), static_cast<float>(bh));
        // Across, keeping what is bright; then down.
        glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
        glBindTexture(GL_TEXTURE_2D, scene_.tex);
        glUniform1i(U("u_bright"), 1);
        glUniform2i(U("u_dir"), 1, 0);
        // Uniforms belong to the program and survive the draw, so the second pass only changes
        // u_bright and u_dir.
        Fullscreen(bloomProgram);
        // The two targets trade places because a pass must not read the texture it draws into. The
        // finished bloom ends up in bloomA_.
        glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
        glBindTexture(GL_TEXTURE_2D, bloomB_.tex);
        glUniform1i(U("u_bright"), 0);
        glUniform2i(U("u_dir"), 0, 1);
        Fullscreen(bloomProgram);
    }

    glViewport(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, output_ ? output_->fbo : 0);
    glActiveTexture(GL_TEXTURE1);
    // Without bloom the sampler still needs a texture; white does no harm, as the intensity sent
    // below is then 0.
    glBindTexture(GL_TEXTURE_2D, bloomIntensity > 0 ? bloomA_.tex : white_);
    // The scene goes on unit 0 last, which leaves unit 0 active. TextureFor and Flush bind without
    // choosing a unit and depend on that.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.tex);
    GLuint p = CompositeProgram();
    glUseProgram(p);
    boundProgram_ = p;
    uniformsSet_ = false;
    auto U = [&](const char* n) { return glGetUniformLocation(p, n); };
    glUniform1i(U("u_scene"), 0);
    glUniform1i(U("u_bloom"), 1);
    glUniform1f(U("u_aspect"), static_cast<float>(width) / static_cast<float>(height));
    glUniform1f(U("u_distortion"), distortion);
    glUniform1f(U("u_distScale"), distScale);
    glUniform1f(U("u_chroma"), chroma);
    glUniform1f(U("u_bloomIntensity"), bloomIntensity);
    const Color tint = bloom ? bloom->tint : Color::White();
    glUniform3f(U("u_bloomTint"), tint.r, tint.g, tint.b);
    glUniform1f(U("u_exposure"), exposure);
    glUniform1f(U("u_contrast"), contrast);
    glUniform1f(U("u_saturation"), saturation);
    glUniform1f(U("u_vignette"), vignette);
    glUniform1f(U("u_vigSmooth"), vig ? vig->smoothness : 0.4f);
    const Color vc = vig ? vig->color : Color::Black();
    glUniform3f(U("u_vigColor"), vc.r, vc.g, vc.b);
    Fullscreen(p);
    // The binds above went past currentTexture_, so it is brought back in line with what unit 0
    // holds now.
    currentTexture_ = scene_.tex;
    glEnable(GL_BLEND);
}

void GlRenderer::DrawScreen(int width, int height) {
    // Fills screen_ with this frame's commands. It runs even when nothing turns out to be on
    // screen, since only then is that known.
    ScreenDraw::Paint(screen_);
    if (traced_) StartupTrace::Mark("first frame: screen layer laid out");
    const auto& cmds = screen_.commands();
    if (cmds.empty()) return;
    // No real canvas has a negative size, so the first command is sure to set its matrix.
    Vector2 canvas{-1, -1};
    bool scissor = false;
    ScreenRect clip;
    for (const ScreenCommand& c : cmds) {
        if (c.canvasSize != canvas) {
            canvas = c.canvasSize;
            // Maps canvas units to clip space with the origin at the lower left. On an 800 by 600
            // canvas x 400 becomes 0 and y 600 becomes 1. GL reads the array by columns, so the
            // last four numbers are the translation.
            const float m[16] = {2 / canvas.x, 0,  0, 0, 0, 2 / canvas.y, 0, 0, 0, 0, 1, 0,
                                 -1,           -1, 0, 1};
            SetViewProj(m);
        }
        if (c.clipped != scissor || (c.clipped && !(c.clip == clip))) {
            // The scissor applies when GL draws and not when a quad is pushed, so quads collected
            // under the old clip must go out first.
            Flush();
            scissor = c.clipped;
            clip = c.clip;
            if (scissor) {
                glEnable(GL_SCISSOR_TEST);
                const float sx = static_cast<float>(width) / canvas.x,
                            sy = static_cast<float>(height) / canvas.y;
                // Canvas units become pixels, rounded outwards. At 1.5 pixels a unit, x 5 and
                // width 11 give a start of 7 and a width of 17, which reaches pixel 24, exactly
                // the true right edge.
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
            // A radius set on the quad wins; the sprite's own counts only when the quad's is zero
            // or less.
            if (sp && sp->shape == SpriteShape::RoundedSquare && q.cornerRadius <= 0)
                param = sp->cornerRadius;
            Fill4(proto.shape, static_cast<float>(shape), param, 0, 0);
            // PushQuad reads the first of these back as the fill method, so a partly filled image
            // is kept off the plain textured program.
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
            // All texts of the layer share one glyph array, and the command names its slice by
            // first index and count.
            for (uint32_t i = 0; i < c.glyphCount; ++i) {
                const GlyphQuad& g = glyphs[c.firstGlyph + i];
                Color col = g.color;
                // The command's alpha multiplies each glyph's own, so a fade of the whole text
                // keeps the differences between its glyphs.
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
    // The last batch must be drawn while its clip still applies. The test is then switched off, as
    // it would also cut the next frame's clear.
    Flush();
    glDisable(GL_SCISSOR_TEST);
}

// Draws one frame: the world into scene_, the post passes over it, then the screen layer on top,
// so the interface is not bloomed or distorted. With `present` the result ends in the window;
// without it, it stays in output_ for ReadPixels.
void GlRenderer::Render(int width, int height, bool present) {
    stats_ = {};
    // A window may report a size of 0, for which no usable target can be made and the aspect would
    // divide by zero.
    width = std::max(1, width);
    height = std::max(1, height);
    Camera::SetScreenSize(width, height);
    scene_.Ensure(width, height);
    final_.Ensure(width, height);
    // The remembered GL state is dropped at the start of a frame, so nothing bound since the last
    // one is mistaken for still being in place.
    currentProgram_ = -1;
    boundProgram_ = 0;
    uniformsSet_ = false;
    currentTexture_ = 0;
    pendingTexture_ = 0;
    const Camera* cam = Camera::main();
    if (cam) {
        auto& reg = RenderRegistry::Get();
        // The lights come first because the list's shadow items refer to them by index.
        lights_.Gather(reg);
        list_.Build(reg, lights_);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Shaders write premultiplied colour.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    glViewport(0, 0, width, height);
    // Without a camera the frame is black but still runs on, so the screen layer shows.
    const Color bg = cam ? cam->backgroundColor : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // In the state the world draws with, so what the driver readies is what it will use.
    if (!firstFrame_) WarmOneProgram();
    traced_ = firstFrame_ && StartupTrace::On();
    firstFrame_ = false;
    if (cam) DrawWorld(cam);
    if (traced_) StartupTrace::Mark("first frame: world");

    PostProcess(width, height, present);

    glBindFramebuffer(GL_FRAMEBUFFER, output_ ? output_->fbo : 0);
    glViewport(0, 0, width, height);
    // The post passes may have changed program and uniforms, and the screen layer starts its
    // batches afresh.
    currentProgram_ = -1;
    uniformsSet_ = false;
    pendingTexture_ = 0;
    // A zeroed matrix equals no real projection, so the first SetViewProj of the screen layer is
    // sure to take effect.
    std::memset(viewProj_, 0, sizeof viewProj_);
    DrawScreen(width, height);
    if (traced_) StartupTrace::Mark("first frame: screen layer");

    // Drawn into the window rather than blitted: a software driver builds its blit's shaders
    // anew at every start, where this program is kept with the others (same texels either way).
    drawnInWindow_ = !output_;
    // When presenting, output_ is either null or the scene, so this copy runs only for a frame
    // without post effects.
    if (output_ && present) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        // The copy must replace the window's pixels, not mix with them.
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, output_->tex);
        currentTexture_ = output_->tex;
        if (!copy_)
            copy_ = BuildProgram(shader_source::FullscreenVertex(), shader_source::CopyFragment(),
                                 "copy", store_.get());
        glUseProgram(copy_);
        boundProgram_ = copy_;
        uniformsSet_ = false;
        currentProgram_ = -1;
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_BLEND);
        ++stats_.drawCalls;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Gives tightly packed RGBA with the top row first, and false when there is no target to read. It
// may render a whole frame, which replaces the statistics and leaves the result in output_ instead
// of the window.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    // A frame drawn into the window is gone once shown: the same frame is drawn again apart.
    if (drawnInWindow_) Render(scene_.w, scene_.h, false);
    if (!output_ || !output_->fbo) return false;
    width = output_->w;
    height = output_->h;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, output_->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first while pictures start at the top, so rows are copied in
    // reverse: with a height of 3, row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(height - 1 - y) * row], row);
    return true;
}

bool GlRenderer::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w, h;
    if (!ReadPixels(rgba, w, h)) return false;
    // The surface borrows the memory of `rgba` and does not copy it, so the vector must stay
    // untouched until SDL_FreeSurface. The pitch is four bytes a pixel without gaps.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    // Encoded in memory, then written whole: a full disk, a size limit or a kill leaves the old
    // file or none, never a torn picture.
    struct Sink {
        std::string bytes;
        // The write position, kept apart from the size because an encoder may seek back and
        // overwrite.
        size_t at = 0;
    } sink;
    // A bare SDL stream whose callbacks below work on `sink`. It points at a local, so it must not
    // outlive this call.
    SDL_RWops* out = SDL_AllocRW();
    if (!out) {
        SDL_FreeSurface(s);
        Log::Error("Could not save the screenshot {}: {}", path, SDL_GetError());
        return false;
    }
    out->type = SDL_RWOPS_UNKNOWN;
    out->hidden.unknown.data1 = &sink;
    out->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<Sint64>(static_cast<Sink*>(rw->hidden.unknown.data1)->bytes.size());
    };
    out->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        Sink& k = *static_cast<Sink*>(rw->hidden.unknown.data1);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(k.at)
                                                    : static_cast<Sint64>(k.bytes.size());
        // Only a position before the start is refused. One past the end is allowed, and the next
        // write then fills the gap with zeros.
        if (base + offset < 0) return -1;
        k.at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(k.at);
    };
    out->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    out->write = [](SDL_RWops* rw, const void* data, size_t size, size_t num) -> size_t {
        Sink& k = *static_cast<Sink*>(rw->hidden.unknown.data1);
        const size_t n = size * num;
        // The buffer only grows: writing 3 bytes at position 4 of 10 overwrites in place and the
        // size stays 10.
        if (k.bytes.size() < k.at + n) k.bytes.resize(k.at + n);
        std::memcpy(k.bytes.data() + k.at, data, n);
        k.at += n;
        // SDL counts in items of `size` bytes and not in bytes, so the full item count reports
        // success.
        return num;
    };
    out->close = [](SDL_RWops*) -> int { return 0; };
    // The 0 tells SDL_image to leave the stream open, so it is freed by hand below, whether or not
    // the encoding worked.
    const bool encoded = IMG_SavePNG_RW(s, out, 0) == 0;
    SDL_FreeRW(out);
    SDL_FreeSurface(s);
    if (!encoded) {
        Log::Error("Could not save the screenshot {}: {}", path, IMG_GetError());
        return false;
    }
    std::string error;
    // The owner may read and write the picture, everyone else may only read it.
    const auto readable = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    if (!WriteFileAtomically(path, sink.bytes, error, readable)) {
        Log::Error("Could not save the screenshot {}: {}", path, error);
        return false;
    }
    return true;
}

}  // namespace kolvant::gl
