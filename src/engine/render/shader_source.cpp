// The renderer's GLSL, assembled from its parts and the registered material kinds.
#include "engine/render/shader_source.h"

#include "engine/render/bloom_kernel.h"
#include "engine/render/screen_draw.h"
#include "engine/render/sprite.h"

namespace kolvant::shader_source {

namespace {

// The one place that names the GLSL dialect.
constexpr const char* kVersion = "#version 300 es\n";
// GLSL ES gives floats no default precision in fragment shaders, so each fragment source needs
// this before its first float declaration.
constexpr const char* kPrecision = "precision highp float;\n";

// Appends one line such as "const int MAX_POINT_LIGHTS = 8;" for a value of 8.
void Constant(std::string& out, const char* name, int value) {
    out += "const int ";
    out += name;
    out += " = ";
    out += std::to_string(value);
    out += ";\n";
}

// Takes the enums. The cast makes the inner call choose the plain int overload, which wins over
// the template, so this does not call itself.
template <class E>
void Constant(std::string& out, const char* name, E value) {
    Constant(out, name, static_cast<int>(value));
}

// Values the shaders compare against, written from their C++ definitions.
std::string SharedConstants() {
    std::string s;
    // Sizes the light arrays in the prelude, so these constants must come before it in the source.
    Constant(s, "MAX_POINT_LIGHTS", kMaxPointLights);
    Constant(s, "SHAPE_ROUNDED_SQUARE", SpriteShape::RoundedSquare);
    Constant(s, "SHAPE_CIRCLE", SpriteShape::Circle);
    Constant(s, "SHAPE_SOFT_GLOW", SpriteShape::SoftGlow);
    Constant(s, "SHAPE_RING", SpriteShape::Ring);
    Constant(s, "SHAPE_WAVE_STRIP", SpriteShape::WaveStrip);
    Constant(s, "SHAPE_TEXTURE", SpriteShape::Texture);
    Constant(s, "FILL_HORIZONTAL", FillMethod::Horizontal);
    Constant(s, "FILL_VERTICAL", FillMethod::Vertical);
    Constant(s, "FILL_RADIAL_360", FillMethod::Radial360);
    // Left gets no constant because the shader reaches it as the remaining case: a horizontal fill
    // then measures from n.x and a radial one starts at 180 degrees.
    Constant(s, "ORIGIN_RIGHT", FillOrigin::Right);
    Constant(s, "ORIGIN_BOTTOM", FillOrigin::Bottom);
    Constant(s, "ORIGIN_TOP", FillOrigin::Top);
    Constant(s, "PATTERN_NONE", FillPattern::None);
    Constant(s, "PATTERN_STRIPES", FillPattern::Stripes);
    Constant(s, "PATTERN_DOTS", FillPattern::Dots);
    Constant(s, "PATTERN_CHEVRONS", FillPattern::Chevrons);
    return s;
}

// The vertex stage of the quads. Positions arrive in world or canvas space already, so only
// u_viewProj is applied, and the untouched position goes on as v_world for the lights. The
// locations are fixed here and must match the vertex layout that feeds them; the outputs must
// match the inputs of kQuadPrelude in name and type. The kind travels as a float and is rounded by
// adding 0.5, so 1.999 still gives 2; it is flat because integers cannot be interpolated.
constexpr const char* kQuadVertex = R"(layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_local;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_p0;
layout(location = 5) in vec4 a_p1;
layout(location = 6) in vec4 a_p2;
layout(location = 7) in vec4 a_p3;
layout(location = 8) in vec4 a_shape;
layout(location = 9) in float a_kind;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_local;
out vec4 v_color;
out vec4 v_p0;
out vec4 v_p1;
out vec4 v_p2;
out vec4 v_p3;
out vec4 v_shape;
out vec2 v_world;
flat out int v_kind;
void main() {
    gl_Position = u_viewProj * vec4(a_pos, 0.0, 1.0);
    v_uv = a_uv; v_local = a_local; v_color = a_color;
    v_p0 = a_p0; v_p1 = a_p1; v_p2 = a_p2; v_p3 = a_p3; v_shape = a_shape; v_world = a_pos;
    v_kind = int(a_kind + 0.5);
}
)";

// Shared by every material kind: shapes as signed distances (world units), fills, lighting.
constexpr const char* kQuadPrelude = R"(in vec2 v_uv;
in vec4 v_local;
in vec4 v_color;
in vec4 v_p0;
in vec4 v_p1;
in vec4 v_p2;
in vec4 v_p3;
in vec4 v_shape;
in vec2 v_world;
flat in int v_kind;
out vec4 o_color;
uniform sampler2D u_tex;
uniform float u_time;
uniform int u_lightCount;
uniform vec4 u_lightPos[MAX_POINT_LIGHTS];
uniform vec3 u_lightColor[MAX_POINT_LIGHTS];
uniform vec3 u_ambient;

int shapeId() {
#ifdef PLAIN_TEXTURED
    return SHAPE_TEXTURE;
#else
    return int(v_shape.x + 0.5);
#endif
}
float sdBox(vec2 p, vec2 h, float r) {
    vec2 q = abs(p) - h + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float shapeDist(vec2 p, vec2 h) {
    int s = shapeId();
    float m = min(h.x, h.y);
    if (s == SHAPE_ROUNDED_SQUARE) return sdBox(p, h, clamp(v_shape.y, 0.0, m));
    if (s == SHAPE_CIRCLE || s == SHAPE_SOFT_GLOW) return (length(p / h) - 1.0) * m;
    if (s == SHAPE_RING) {
        float w = clamp(v_shape.y, 0.01, 1.0);
        return (abs(length(p / h) - (1.0 - w * 0.5)) - w * 0.5) * m;
    }
    if (s == SHAPE_WAVE_STRIP) {
        float phase = (p.x / (2.0 * h.x)) * v_p3.x * 6.2831853 + u_time * v_p3.y * 6.2831853;
        float top = h.y - v_shape.y * 2.0 * h.y * (0.5 + 0.5 * sin(phase));
        return max(sdBox(p, h, 0.0), p.y - top);
    }
    return sdBox(p, h, 0.0);
}
float coverage(float d) { return clamp(0.5 - d / max(fwidth(d), 1e-5), 0.0, 1.0); }
// Coverage of the current shape; soft glows fade out instead of having an edge.
float shapeCoverage(vec2 p, vec2 h, out float d) {
    d = shapeDist(p, h);
    if (shapeId() == SHAPE_SOFT_GLOW) {
        float r = clamp(1.0 - length(p / h), 0.0, 1.0);
        return r * r;
    }
    return coverage(d);
}
vec3 lighting() {
#ifdef PLAIN_UNLIT
    return vec3(1.0);
#endif
    if (v_shape.z < 0.5 || u_lightCount < 0) return vec3(1.0);
    vec3 l = u_ambient;
    for (int i = 0; i < MAX_POINT_LIGHTS; ++i) {
        if (i >= u_lightCount) break;
        float d = distance(v_world, u_lightPos[i].xy);
        float f = clamp(1.0 - d / max(u_lightPos[i].z, 1e-3), 0.0, 1.0);
        l += u_lightColor[i] * u_lightPos[i].w * f * f;
    }
    return l;
}
// Fill modes of UI images: p0 = (method, amount, origin, clockwise).
float fillMask(vec2 p, vec2 h) {
#ifdef PLAIN_TEXTURED
    return 1.0;
#endif
    int m = int(v_p0.x + 0.5);
    float amount = v_p0.y;
    int o = int(v_p0.z + 0.5);
    vec2 n = (p / h) * 0.5 + 0.5;
    if (m == FILL_HORIZONTAL) return step(o == ORIGIN_RIGHT ? 1.0 - n.x : n.x, amount);
    if (m == FILL_VERTICAL) return step(o == ORIGIN_TOP ? 1.0 - n.y : n.y, amount);
    if (m == FILL_RADIAL_360) {
        float start = o == ORIGIN_BOTTOM ? -90.0 : (o == ORIGIN_RIGHT ? 0.0 : (o == ORIGIN_TOP ? 90.0 : 180.0));
        float a = degrees(atan(p.y, p.x));
        float rel = v_p0.w > 0.5 ? start - a : a - start;
        rel = mod(rel + 720.0, 360.0);
        return amount >= 1.0 ? 1.0 : step(rel, amount * 360.0);
    }
    return 1.0;
}
// The fill patterns' marks (shape.w: stripes, dots, chevrons, else rings), 0..1, in tiles
// anchored at the shape's centre so they ride with it (a dot or a ring sits on the centre, so a
// round orb shows one whole). Tiles are a third of a brick: three marks across it read at a
// glance, and the edges are smoothed so motion does not shimmer.
float patternMask(vec2 p) {
#ifdef PLAIN_TEXTURED
    return 0.0;
#endif
    int k = int(v_shape.w + 0.5);
    if (k <= PATTERN_NONE) return 0.0;
    float d;
    if (k == PATTERN_STRIPES) {
        float u = (p.x + p.y) * 0.70710678 / 0.3;
        d = abs(fract(u) - 0.5) - 0.2;
    } else if (k == PATTERN_DOTS) {
        vec2 q = p / 0.3 + 0.5;
        d = length(fract(q) - 0.5) - 0.24;
    } else if (k == PATTERN_CHEVRONS) {
        vec2 q = p / 0.3;
        float y = q.y - abs(fract(q.x) - 0.5) * 1.2;
        d = (abs(fract(y) - 0.5) - 0.16) * 0.64;
    } else {
        vec2 q = p / 0.45 + 0.5;
        d = abs(length(fract(q) - 0.5) - 0.29) - 0.085;
    }
    return clamp(0.5 - d / max(fwidth(d), 1e-5), 0.0, 1.0);
}
// Marks are the fill at a third of its brightness: they keep its hue and read as shape.
vec3 patterned(vec3 fill, vec2 p) { return fill * (1.0 - 0.68 * patternMask(p)); }
vec4 over(vec4 top, vec4 bottom) { return top + bottom * (1.0 - top.a); }
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
vec4 sampleTexture(vec2 uv) { return texture(u_tex, uv); }
)";

// Makes one triangle from gl_VertexID alone, without vertex attributes. Vertices 0, 1 and 2 get
// v_uv (0, 0), (2, 0) and (0, 2), thus clip positions (-1, -1), (3, -1) and (-1, 3). The part
// inside the screen has v_uv from 0 to 1, and there is no diagonal seam as with two triangles. It
// has to be drawn as three vertices.
constexpr const char* kFullscreenVertex = R"(out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One direction of the bloom's blur on whole texels of the target, clamped at its edges.
// With u_bright set it reads the scene at each texel's centre and keeps what passes the
// threshold, so the bright pass and the first blur are one.
constexpr const char* kBloomFragment = R"(out vec4 o_color;
uniform sampler2D u_src;
uniform ivec2 u_dir;
uniform int u_radius;
uniform float u_weights[BLOOM_TAPS];
uniform bool u_bright;
uniform float u_threshold;
uniform vec2 u_targetSize;
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = ivec2(u_targetSize) - 1;
    vec3 c = vec3(0.0);
    for (int k = -u_radius; k <= u_radius; ++k) {
        ivec2 p = clamp(at + u_dir * k, ivec2(0), last);
        vec3 s;
        if (u_bright) {
            s = texture(u_src, (vec2(p) + 0.5) / u_targetSize).rgb;
            float b = max(max(s.r, s.g), s.b);
            s *= max(b - u_threshold, 0.0) / max(b, 1e-4);
        } else {
            s = texelFetch(u_src, p, 0).rgb;
        }
        c += s * u_weights[k + BLOOM_MAX_RADIUS];
    }
    o_color = vec4(c, 1.0);
}
)";

// The steps depend on their order: warp, colour split, bloom, exposure, contrast, saturation,
// vignette, with clamping only at the end so bright values survive until graded. With aspect 1 and
// distortion -0.5, reach is 1 + 0.5 * 0.8 * 0.5 = 1.2, and dividing by it brings the corner back
// to the frame's corner. Contrast 100 doubles the distance from 0.5, so 0.75 becomes 1; saturation
// -100 leaves only luma. The vignette uses the unwarped v_uv, so it stays fixed to the screen, and
// its distance is 1 in the corners for every aspect.
constexpr const char* kCompositeFragment = R"(in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_scene;
uniform sampler2D u_bloom;
uniform float u_aspect;
uniform float u_distortion;
uniform float u_distScale;
uniform float u_chroma;
uniform float u_bloomIntensity;
uniform vec3 u_bloomTint;
uniform float u_exposure;
uniform float u_contrast;
uniform float u_saturation;
uniform float u_vignette;
uniform float u_vigSmooth;
uniform vec3 u_vigColor;
void main() {
    vec2 c = (v_uv - 0.5) / max(u_distScale, 0.01);
    vec2 cs = c * vec2(u_aspect, 1.0);
    vec2 uv = 0.5 + c * (1.0 - u_distortion * 0.8 * dot(cs, cs));
    // A pincushion warp pulls the corners from outside the frame: zoom in just enough that
    // no edge pixels get smeared in.
    vec2 corner = vec2(0.5 * u_aspect, 0.5);
    float reach = 1.0 - u_distortion * 0.8 * dot(corner, corner);
    if (reach > 1.0) uv = 0.5 + (uv - 0.5) / reach;
    vec2 dir = uv - 0.5;
    float ca = u_chroma * 0.025;
    vec3 col = vec3(texture(u_scene, uv - dir * ca).r, texture(u_scene, uv).g,
                    texture(u_scene, uv + dir * ca).b);
    col += texture(u_bloom, uv).rgb * u_bloomIntensity * u_bloomTint;
    col *= exp2(u_exposure);
    col = (col - 0.5) * (1.0 + u_contrast / 100.0) + 0.5;
    float luma = dot(col, vec3(0.2126, 0.7152, 0.0722));
    col = mix(vec3(luma), col, 1.0 + u_saturation / 100.0);
    vec2 vd = (v_uv - 0.5) * vec2(u_aspect, 1.0) * 2.0;
    float dist = length(vd) / length(vec2(u_aspect, 1.0));
    float soft = max(u_vigSmooth, 0.01);
    float vig = clamp(u_vignette * 1.6 * smoothstep(1.0 - u_vignette - soft * 0.5, 1.0 + soft, dist + u_vignette * 0.5), 0.0, 1.0);
    col = mix(col, u_vigColor, vig);
    o_color = vec4(clamp(col, 0.0, 1.0), 1.0);
}
)";

// Pixel (10, 20) takes texel (10, 20) without filtering or scaling, so the source must be at least
// as large as the target.
constexpr const char* kCopyFragment = R"(out vec4 o_color;
uniform sampler2D u_src;
void main() { o_color = texelFetch(u_src, ivec2(gl_FragCoord.xy), 0); }
)";

// For bodies that need no generated constants. The version line has to come first in a GLSL
// source.
std::string Fragment(const char* body) {
    std::string s = kVersion;
    s += kPrecision;
    s += body;
    return s;
}

}  // namespace

std::string QuadVertex() {
    std::string s = kVersion;
    s += kQuadVertex;
    return s;
}

// Builds one program for all kinds that share it, so they can be drawn without a shader switch. If
// kinds 1 and 3 share a program, the source gets shade1() and shade3(), then a shade() that
// returns shade1() when v_kind is 1 and shade3() otherwise.
std::string QuadFragment(ShaderKind kind) {
    std::string s = kVersion;
    s += kPrecision;
    s += SharedConstants();
    s += kQuadPrelude;
    // Every kind the program draws, its body picked by the quad's kind.
    const ShaderKind program = MaterialKinds::ProgramOf(kind);
    const int kinds = MaterialKinds::Count();
    int last = -1;
    // The bodies are written before shade(), since GLSL needs a function declared before it is
    // called. A registered kind matches its own program, so `last` ends up at a real kind.
    for (int k = 0; k < kinds; ++k) {
        if (!(MaterialKinds::ProgramOf(ShaderKind{k}) == program)) continue;
        s += "vec4 shade" + std::to_string(k) + "() {";
        // The registered text is a bare function body: it must return a vec4 and may use the
        // prelude's helpers.
        s += MaterialKinds::Get(ShaderKind{k}).shaderBody;
        s += "}\n";
        last = k;
    }
    s += "vec4 shade() {\n";
    // Stops before `last`, which needs no test: it is the final return, so shade() returns a value
    // on every path.
    for (int k = 0; k < last; ++k)
        if (MaterialKinds::ProgramOf(ShaderKind{k}) == program)
            s += "    if (v_kind == " + std::to_string(k) + ") return shade" + std::to_string(k) +
                 "();\n";
    s += "    return shade" + std::to_string(last) + "();\n}\n";
    s += "void main() { o_color = shade(); }\n";
    return s;
}

// Holds the body of one kind only and does not look at v_kind, so every quad drawn with it must be
// of that kind. Lighting is fixed at full white, which equals the full program's result only for
// unlit quads.
std::string PlainQuadFragment(ShaderKind kind, bool textured) {
    std::string s = kVersion;
    s += kPrecision;
    // Definitions go before the helpers that test them.
    s += "#define PLAIN_UNLIT\n";
    // Fixes the shape to the texture and turns off fill masks and pattern marks, so it suits only
    // textured quads that use neither.
    if (textured) s += "#define PLAIN_TEXTURED\n";
    // Needed even in the shortened form: the light arrays are still declared, and shapeId()
    // returns SHAPE_TEXTURE.
    s += SharedConstants();
    s += kQuadPrelude;
    s += "vec4 shade() {";
    s += MaterialKinds::Get(kind).shaderBody;
    s += "}\n";
    s += "void main() { o_color = shade(); }\n";
    return s;
}

std::string FullscreenVertex() {
    std::string s = kVersion;
    s += kFullscreenVertex;
    return s;
}

std::string BloomFragment() {
    std::string s = kVersion;
    s += kPrecision;
    Constant(s, "BLOOM_MAX_RADIUS", BloomKernel::kMaxRadius);
    // One weight for each offset from -radius to +radius. The shader reads weight k +
    // BLOOM_MAX_RADIUS, so the centre sits in the middle: for a maximum of 4 there are 9 weights
    // with the centre at 4, and a smaller u_radius uses only the inner ones.
    Constant(s, "BLOOM_TAPS", 2 * BloomKernel::kMaxRadius + 1);
    s += kBloomFragment;
    return s;
}

std::string CompositeFragment() {
    return Fragment(kCompositeFragment);
}

std::string CopyFragment() {
    return Fragment(kCopyFragment);
}

}  // namespace kolvant::shader_source
