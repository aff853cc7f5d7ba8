// The feedback looks' shaders and how their properties reach them.
#include "feedback/feedback_materials.h"

#include <algorithm>

#include "engine/render/shader.h"

namespace kolvant {

namespace {

using Type = MaterialProperty::Type;
const MaterialProperty kColor{"_Color", Type::Color, {1, 1, 1, 1}};

Vector4 Of(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// p0 outline colour, p1 (clipped angle in degrees, outline glow, fade amount, -).
MaterialKind GaugeKind() {
    MaterialKind k;
    k.name = "Gauge";
    // A small shape drawn among sprites: one batch with them.
    k.sharesProgramOf = ShaderKind::Sprite;
    // The defaults draw a complete gauge: no degrees clipped, no fade, and a white outline at glow
    // 1.
    k.properties = {{"_RadialClip2", Type::Float, {0, 0, 0, 0}},
                    {"_OutlineColor", Type::Color, {1, 1, 1, 1}},
                    {"_OutlineGlow", Type::Float, {1, 0, 0, 0}},
                    kColor,
                    {"_FadeAmount", Type::Float, {0, 0, 0, 0}}};
    // The ids are looked up on the first call and reused afterwards. The component order is a
    // contract with the shader text below, which reads the clip as v_p1.x, the glow as v_p1.y and
    // the fade as v_p1.z, so both must change together. The fill colour is not packed here; the
    // shader takes it from v_color.
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        static const int outlineColor = Shader::PropertyToID("_OutlineColor");
        static const int clip = Shader::PropertyToID("_RadialClip2");
        static const int outlineGlow = Shader::PropertyToID("_OutlineGlow");
        static const int fade = Shader::PropertyToID("_FadeAmount");
        out.p0 = Of(v.ColorOf(outlineColor));
        out.p1 = {v.Float(clip), v.Float(outlineGlow), v.Float(fade), 0};
    };
    // A clip of 90 removes the quarter from twelve to three o'clock, and 360 removes everything.
    // The fade compares with noise that is constant per cell, so the ring breaks up in blocks: at
    // 0.5, cells whose scaled noise is under 0.5 are gone and those above 0.58 are untouched. The
    // outline lies inside the edge and is 0.12 × m wide. Colours are multiplied by their alpha
    // before over() combines them, while the glow scales only the outline's colour, not its alpha.
    k.shaderBody = R"(
    vec2 p = v_local.xy, h = v_local.zw;
    float m = min(h.x, h.y);
    float d;
    float cov = shapeCoverage(p, h, d);
    // Clockwise from twelve o'clock; the first `clip` degrees are cut away.
    float a = mod(degrees(atan(p.x, p.y)) + 360.0, 360.0);
    float clipAngle = clamp(v_p1.x, 0.0, 360.0);
    float keep = clipAngle >= 360.0 ? 0.0 : step(clipAngle, a);
    float fade = clamp(v_p1.z, 0.0, 1.0);
    float n = hash(floor((p / m) * 12.0));
    float dissolve = fade >= 1.0 ? 0.0 : smoothstep(fade, fade + 0.08, n * 0.92 + 0.04);
    float ow = 0.12 * m;
    float outlineCov = coverage(abs(d + ow * 0.5) - ow * 0.5);
    float fa = v_color.a * cov * keep * dissolve;
    vec4 res = vec4(v_color.rgb * fa, fa);
    float oa = outlineCov * keep * dissolve * v_p0.a * v_color.a;
    res = over(vec4(v_p0.rgb * max(v_p1.y, 0.0) * oa, oa), res);
    return vec4(res.rgb * lighting(), res.a);
)";
    return k;
}

// p0.x glow of the bright band along the wave's crest.
MaterialKind LavaKind() {
    MaterialKind k;
    k.name = "Lava";
    k.sharesProgramOf = ShaderKind::Sprite;
    k.properties = {kColor, {"_Glow", Type::Float, {2, 0, 0, 0}}};
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        static const int glow = Shader::PropertyToID("_Glow");
        out.p0 = {v.Float(glow), 0, 0, 0};
    };
    // The crest's band glows above the strip.
    k.padding = [](const MaterialValues&, float, float hy) { return hy * 0.15f; };
    // d is the distance to the edge, negative inside. For h.y = 1 the band's divisor is 0.08, so
    // 0.08 away from the edge the band has dropped to about 0.37; the added 0.02 keeps the divisor
    // above zero for a very flat strip. Alpha takes the larger of shape and band, which lets the
    // glow show outside the shape. The body darkens with depth, to 0.775 of its colour at depth
    // 0.5.
    k.shaderBody = R"(
    vec2 p = v_local.xy, h = v_local.zw;
    float d;
    float cov = shapeCoverage(p, h, d);
    float band = exp(-abs(d) / (0.03 * 2.0 * h.y + 0.02));
    float glow = max(v_p0.x, 0.0);
    vec3 crest = mix(v_color.rgb, vec3(1.0, 0.9, 0.5), 0.6) * glow * band;
    float depth = clamp(-d / (2.0 * h.y), 0.0, 1.0);
    vec3 body = v_color.rgb * (1.0 - depth * 0.45);
    float a = v_color.a * max(cov, clamp(band * glow * 0.5, 0.0, 1.0));
    vec3 rgb = body * cov + crest;
    return vec4(rgb * lighting() * v_color.a, a);
)";
    return k;
}

// local.x along the trail (0 head .. 1 tail), local.y across (-1 .. 1).
// p0 = (colour-ramp luminosity -1..0, overlay blend).
MaterialKind FlameTrailKind() {
    MaterialKind k;
    k.name = "Flame trail";
    // Drawn among the particles it trails through.
    k.sharesProgramOf = ShaderKind::Particle;
    k.properties = {kColor,
                    {"_ColorRampLuminosity", Type::Float, {0, 0, 0, 0}},
                    {"_OverlayBlend", Type::Float, {0.5f, 0, 0, 0}}};
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        static const int luminosity = Shader::PropertyToID("_ColorRampLuminosity");
        static const int overlay = Shader::PropertyToID("_OverlayBlend");
        out.p0 = {v.Float(luminosity), v.Float(overlay), 0, 0};
    };
    // A luminosity of -0.4 gives heat 0.6 and scales the base colour by 0.45 + 0.55 × 0.6 = 0.78.
    // The cubed core keeps the white and the overlay close to the centre line: halfway to the side
    // it is only 0.125. At luminosity -1 the white core vanishes, but the overlay still adds its
    // share.
    k.shaderBody = R"(
    float across = abs(v_local.y);
    float cov = smoothstep(1.0, 0.55, across);
    float heat = clamp(1.0 + v_p0.x, 0.0, 1.0);
    float core = pow(1.0 - across, 3.0);
    vec3 rgb = v_color.rgb * (0.45 + 0.55 * heat);
    rgb = mix(rgb, vec3(1.0), core * heat * 0.7);
    rgb += v_color.rgb * clamp(v_p0.y, 0.0, 2.0) * core * 0.5;
    float a = v_color.a * cov;
    return vec4(rgb * lighting() * a, a);
)";
    return k;
}

// p0 glow colour, p1 gradient top colour, p2 gradient bottom colour.
MaterialKind BorderKind() {
    MaterialKind k;
    k.name = "Border";
    k.properties = {kColor,
                    {"_GlowColor", Type::Color, {1, 1, 1, 1}},
                    {"_GradTopLeftCol", Type::Color, {1, 1, 1, 1}},
                    {"_GradBotLeftCol", Type::Color, {1, 1, 1, 0}}};
    // Each colour fills a whole slot, and the shader mixes from p2 at the bottom to p1 at the top,
    // so swapping these two would turn the gradient upside down.
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        static const int glow = Shader::PropertyToID("_GlowColor");
        static const int top = Shader::PropertyToID("_GradTopLeftCol");
        static const int bottom = Shader::PropertyToID("_GradBotLeftCol");
        out.p0 = Of(v.ColorOf(glow));
        out.p1 = Of(v.ColorOf(top));
        out.p2 = Of(v.ColorOf(bottom));
    };
    // The glow reaches past the wall's edge.
    k.padding = [](const MaterialValues&, float hx, float hy) { return std::min(hx, hy) * 0.6f; };
    // The glow falls off over 0.18 × m + 0.01. For m = 1, at the padding's limit of 0.6, it is
    // down to exp(-0.6 / 0.19), about 0.04, so little is cut off where the quad ends; a wider
    // falloff needs more padding.
    k.shaderBody = R"(
    vec2 p = v_local.xy, h = v_local.zw;
    float m = min(h.x, h.y);
    float d;
    float cov = shapeCoverage(p, h, d);
    float t = clamp(p.y / h.y * 0.5 + 0.5, 0.0, 1.0);
    vec4 grad = mix(v_p2, v_p1, t);
    float ga = exp(-abs(d) / (0.18 * m + 0.01)) * v_p0.a * 0.9;
    float fa = grad.a * cov * v_color.a;
    vec4 res = vec4(grad.rgb * fa, fa);
    res = over(vec4(v_p0.rgb * ga * v_color.a, ga * v_color.a), res);
    return vec4(res.rgb * lighting(), res.a);
)";
    return k;
}

}  // namespace

ShaderKind GaugeShader() {
    // The local static registers the kind on the first call and returns the same one afterwards.
    // C++ runs that initialisation once, so repeated calls cannot register a duplicate.
    static const ShaderKind kind = MaterialKinds::Register(GaugeKind());
    return kind;
}

ShaderKind LavaShader() {
    static const ShaderKind kind = MaterialKinds::Register(LavaKind());
    return kind;
}

ShaderKind FlameTrailShader() {
    static const ShaderKind kind = MaterialKinds::Register(FlameTrailKind());
    return kind;
}

ShaderKind BorderShader() {
    static const ShaderKind kind = MaterialKinds::Register(BorderKind());
    return kind;
}

// Calling each getter is enough to register its kind, so the results are dropped. A look left out
// of this list would be registered only at its first use.
void RegisterFeedbackMaterials() {
    GaugeShader();
    LavaShader();
    FlameTrailShader();
    BorderShader();
}

}  // namespace kolvant
