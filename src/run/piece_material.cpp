// The pieces' shader and how their properties reach it.
#include "run/piece_material.h"

#include <algorithm>

#include "engine/render/shader.h"

namespace kolvant {

namespace {

// The properties that the pack and padding callbacks read. Each name must match one in PieceKind's
// property list; "_Color" and "_Pattern" are absent because neither callback reads them.
struct PieceIds {
    int glowColor = Shader::PropertyToID("_GlowColor");
    int glow = Shader::PropertyToID("_Glow");
    int warp = Shader::PropertyToID("_WarpStrength");
    int outlineAlpha = Shader::PropertyToID("_OutlineAlpha");
    int outlineWidth = Shader::PropertyToID("_OutlineWidth");
    int outlineColor = Shader::PropertyToID("_OutlineColor");
    int outlineGlow = Shader::PropertyToID("_OutlineGlow");
};
// The local static turns the names into ids on the first call, not during static initialisation,
// and later calls reuse them.
const PieceIds& Ids() {
    static const PieceIds ids;
    return ids;
}

Vector4 Of(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// p0 glow colour, p1 outline colour, p2 (glow, warp, outline alpha, outline width),
// p3.z outline glow.
constexpr const char* kPieceBody = R"(
    vec2 h = v_local.zw;
    float m = min(h.x, h.y);
    vec2 p = v_local.xy;
    float warp = v_p2.y;
    p += warp * m * 2.0 * vec2(sin(p.y / m * 3.0 + u_time * 3.1), cos(p.x / m * 3.0 + u_time * 2.7));
    float d;
    float fillCov = shapeCoverage(p, h, d);
    float ow = max(v_p2.w, 0.0) * 2.0 * m;
    float outlineCov = ow > 0.0 ? coverage(abs(d + ow * 0.5) - ow * 0.5) : 0.0;
    float glow = max(v_p2.x, 0.0);
    float ga = clamp(glow * 0.45 * exp(-max(d, 0.0) / (0.22 * m)), 0.0, 1.0) * (1.0 - fillCov) * v_color.a;
    vec4 res = vec4(v_p0.rgb * ga, ga);
    float fa = v_color.a * fillCov;
    // The fill keeps its colour exactly: a glowing orb must match the wall of its colour, and
    // brightening would clip a channel and turn its hue. The halo says it glows.
    vec3 fill = patterned(v_color.rgb, p);
    res = over(vec4(fill * fa, fa), res);
    float oa = clamp(v_p2.z, 0.0, 1.0) * outlineCov * v_p1.a;
    vec3 oc = v_p1.rgb * max(v_p3.z, 0.0);
    res = over(vec4(oc * oa, oa), res);
    return vec4(res.rgb * lighting(), res.a);
)";

MaterialKind PieceKind() {
    using Type = MaterialProperty::Type;
    MaterialKind k;
    k.name = "Piece";
    k.shaderBody = kPieceBody;
    k.properties = {
        {"_Color", Type::Color, {1, 1, 1, 1}},
        {"_GlowColor", Type::Color, {1, 1, 1, 1}},
        {"_Glow", Type::Float, {0, 0, 0, 0}},
        {"_WarpStrength", Type::Float, {0, 0, 0, 0}},
        {"_OutlineAlpha", Type::Float, {1, 0, 0, 0}},
        {"_OutlineWidth", Type::Float, {0.05f, 0, 0, 0}},
        {"_OutlineColor", Type::Color, {1, 1, 1, 1}},
        {"_OutlineGlow", Type::Float, {1, 0, 0, 0}},
        {"_Pattern", Type::Float, {0, 0, 0, 0}},
    };
    // The sprite already has the colour "_Color" names.
    k.tintByColor = false;
    k.patterned = true;
    // The slots must follow what kPieceBody reads: v_p2.x is the glow, y the warp, z the outline
    // alpha and w the outline width. All are floats, so a swap would still compile and draw
    // wrongly.
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        const PieceIds& id = Ids();
        out.p0 = Of(v.ColorOf(id.glowColor));
        out.p1 = Of(v.ColorOf(id.outlineColor));
        out.p2 = {v.Float(id.glow), v.Float(id.warp), v.Float(id.outlineAlpha),
                  v.Float(id.outlineWidth)};
        // The first value arrives in the body as v_p3.z, where it multiplies the outline colour.
        out.p3zw = {v.Float(id.outlineGlow), 0};
    };
    // Room for the glow's halo (a sliver for the outline without one) and the warp's sway.
    k.padding = [](const MaterialValues& v, float hx, float hy) {
        // The shorter half side is also the body's m, so margin and effects scale together.
        const float m = std::min(hx, hy);
        // For half sides 1 and 0.5, a glow of 1.5 and a warp of 0.015, this gives 0.5 * 1.2 +
        // 0.015 * 2 * 0.5 = 0.615. The warp term equals the largest offset that the body's sine
        // and cosine can add on an axis.
        return m * (v.Float(Ids().glow) > 0 ? 1.2f : 0.1f) + v.Float(Ids().warp) * 2 * m;
    };
    return k;
}

}  // namespace

ShaderKind PieceShader() {
    // C++ runs this initialiser once, even when first calls coincide, so the kind is not
    // registered twice.
    static const ShaderKind kind = MaterialKinds::Register(PieceKind());
    return kind;
}

}  // namespace kolvant
