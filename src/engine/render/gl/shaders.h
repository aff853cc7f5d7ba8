// GLSL ES 3.00 sources of every shader kind, the post-processing passes and the blit.
#pragma once

namespace kolvant::gl {

// Builds GLSL ES 3.00 text for drawing quads and for the full-screen passes that run over a
// finished image. The quad vertex shader projects the position and hands the rest on unchanged, so
// that shapes, fills and lights are worked out per pixel. The prelude holds the version line, the
// inputs and the helpers but no main, while a quad body such as kSpriteMain has a main and no
// version line, so the prelude must come first when the two are joined. The full-screen fragments
// are whole shaders instead: they bring their own version line and take only v_uv from their
// vertex shader.
inline constexpr const char* kQuadVertex = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_local;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_p0;
layout(location = 5) in vec4 a_p1;
layout(location = 6) in vec4 a_p2;
layout(location = 7) in vec4 a_p3;
layout(location = 8) in vec4 a_shape;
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
void main() {
    gl_Position = u_viewProj * vec4(a_pos, 0.0, 1.0);
    v_uv = a_uv; v_local = a_local; v_color = a_color;
    v_p0 = a_p0; v_p1 = a_p1; v_p2 = a_p2; v_p3 = a_p3; v_shape = a_shape; v_world = a_pos;
}
)";

// Shared by every quad shader: shapes as signed distances (world units), fills, lighting.
inline constexpr const char* kQuadPrelude = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec4 v_local;
in vec4 v_color;
in vec4 v_p0;
in vec4 v_p1;
in vec4 v_p2;
in vec4 v_p3;
in vec4 v_shape;
in vec2 v_world;
out vec4 o_color;
uniform sampler2D u_tex;
uniform float u_time;
uniform int u_lightCount;
uniform vec4 u_lightPos[8];
uniform vec3 u_lightColor[8];
uniform vec3 u_ambient;

int shapeId() { return int(v_shape.x + 0.5); }
float sdBox(vec2 p, vec2 h, float r) {
    vec2 q = abs(p) - h + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float shapeDist(vec2 p, vec2 h) {
    int s = shapeId();
    float m = min(h.x, h.y);
    if (s == 1) return sdBox(p, h, clamp(v_shape.y, 0.0, m));
    if (s == 2 || s == 3) return (length(p / h) - 1.0) * m;
    if (s == 4) {
        float w = clamp(v_shape.y, 0.01, 1.0);
        return (abs(length(p / h) - (1.0 - w * 0.5)) - w * 0.5) * m;
    }
    if (s == 5) {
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
    if (shapeId() == 3) {
        float r = clamp(1.0 - length(p / h), 0.0, 1.0);
        return r * r;
    }
    return coverage(d);
}
vec3 lighting() {
    if (v_shape.z < 0.5 || u_lightCount < 0) return vec3(1.0);
    vec3 l = u_ambient;
    for (int i = 0; i < 8; ++i) {
        if (i >= u_lightCount) break;
        float d = distance(v_world, u_lightPos[i].xy);
        float f = clamp(1.0 - d / max(u_lightPos[i].z, 1e-3), 0.0, 1.0);
        l += u_lightColor[i] * u_lightPos[i].w * f * f;
    }
    return l;
}
// Fill modes of UI images: p0 = (method, amount, origin, clockwise).
float fillMask(vec2 p, vec2 h) {
    int m = int(v_p0.x + 0.5);
    float amount = v_p0.y;
    int o = int(v_p0.z + 0.5);
    vec2 n = (p / h) * 0.5 + 0.5;
    if (m == 1) return step(o == 1 ? 1.0 - n.x : n.x, amount);
    if (m == 2) return step(o == 3 ? 1.0 - n.y : n.y, amount);
    if (m == 3) {
        float start = o == 2 ? -90.0 : (o == 1 ? 0.0 : (o == 3 ? 90.0 : 180.0));
        float a = degrees(atan(p.y, p.x));
        float rel = v_p0.w > 0.5 ? start - a : a - start;
        rel = mod(rel + 720.0, 360.0);
        return amount >= 1.0 ? 1.0 : step(rel, amount * 360.0);
    }
    return 1.0;
}
// The fill patterns' marks (shape.w: 1 stripes, 2 dots, 3 chevrons, 4 rings), 0..1, in tiles
// anchored at the shape's centre so they ride with it (a dot or a ring sits on the centre, so a
// round orb shows one whole). Tiles are a third of a brick: three marks across it read at a
// glance, and the edges are smoothed so motion does not shimmer.
float patternMask(vec2 p) {
    int k = int(v_shape.w + 0.5);
    if (k <= 0) return 0.0;
    float d;
    if (k == 1) {
        float u = (p.x + p.y) * 0.70710678 / 0.3;
        d = abs(fract(u) - 0.5) - 0.2;
    } else if (k == 2) {
        vec2 q = p / 0.3 + 0.5;
        d = length(fract(q) - 0.5) - 0.24;
    } else if (k == 3) {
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
)";

// Shape 6 takes its colour and alpha from the texture and counts as fully covered, so neither the
// distance functions nor the fill pattern touch it; d stays unset on that path and is not read.
// The fill mask applies to both paths. With p0 = (1, 0.25, 0, 0), n.x runs from 0 at the left edge
// to 1 at the right and the step keeps the left quarter; origin 1 flips n.x and keeps the right
// quarter. Light scales the colour but not the alpha, and the colour is multiplied by alpha at the
// end, so blending must expect premultiplied input.
inline constexpr const char* kSpriteMain = R"(
void main() {
    vec2 p = v_local.xy, h = v_local.zw;
    vec4 c = v_color;
    float d;
    float cov;
    if (shapeId() == 6) { c *= texture(u_tex, v_uv); cov = 1.0; }
    else { cov = shapeCoverage(p, h, d); c.rgb = patterned(c.rgb, p); }
    cov *= fillMask(p, h);
    float a = c.a * cov;
    o_color = vec4(c.rgb * lighting() * a, a);
}
)";

// p0 glow colour, p1 outline colour, p2 (glow, warp, outline alpha, outline width),
// p3.z outline glow.
inline constexpr const char* kPieceMain = R"(
void main() {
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
    o_color = vec4(res.rgb * lighting(), res.a);
}
)";

// p0 outline colour, p1 (clipped angle in degrees, outline glow, fade amount, -).
inline constexpr const char* kGaugeMain = R"(
void main() {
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
    o_color = vec4(res.rgb * lighting(), res.a);
}
)";

// p0.x glow of the bright band along the wave's crest.
inline constexpr const char* kLavaMain = R"(
void main() {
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
    o_color = vec4(rgb * lighting() * v_color.a, a);
}
)";

// local.x along the trail (0 head .. 1 tail), local.y across (-1 .. 1).
// p0 = (colour-ramp luminosity -1..0, overlay blend).
inline constexpr const char* kTrailMain = R"(
void main() {
    float across = abs(v_local.y);
    float cov = smoothstep(1.0, 0.55, across);
    float heat = clamp(1.0 + v_p0.x, 0.0, 1.0);
    float core = pow(1.0 - across, 3.0);
    vec3 rgb = v_color.rgb * (0.45 + 0.55 * heat);
    rgb = mix(rgb, vec3(1.0), core * heat * 0.7);
    rgb += v_color.rgb * clamp(v_p0.y, 0.0, 2.0) * core * 0.5;
    float a = v_color.a * cov;
    o_color = vec4(rgb * lighting() * a, a);
}
)";

// p0 = the texture's scale (xy) and offset (zw).
inline constexpr const char* kBackgroundMain = R"(
void main() {
    vec2 uv = v_uv * v_p0.xy + v_p0.zw;
    vec4 c = v_color * texture(u_tex, uv);
    o_color = vec4(c.rgb * lighting() * c.a, c.a);
}
)";

// p0 glow colour, p1 gradient top colour, p2 gradient bottom colour.
inline constexpr const char* kBorderMain = R"(
void main() {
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
    o_color = vec4(res.rgb * lighting(), res.a);
}
)";

// Dividing by the half-size makes r independent of the quad's size: it is 1 at the middle of each
// edge and about 1.41 in the corners. With a half-size of (2, 1), the points (1, 0) and (0, 0.5)
// both give r = 0.5, so a stretched quad draws an ellipse. Neither half-size may be zero. Shape
// id, pattern and texture are not read here, but lighting() still looks at v_shape.z and returns
// plain white below 0.5, which leaves the particle unlit.
inline constexpr const char* kParticleMain = R"(
void main() {
    vec2 p = v_local.xy / v_local.zw;
    float r = length(p);
    float a = v_color.a * smoothstep(1.0, 0.35, r);
    o_color = vec4(v_color.rgb * lighting() * a, a);
}
)";

// Needs no vertex buffer: the corners come from gl_VertexID, so the draw must be three vertices
// starting at 0. Ids 0, 1 and 2 give p = (0, 0), (2, 0) and (0, 2), which land at (-1, -1), (3,
// -1) and (-1, 3) in clip space. That one triangle covers the whole view and the excess is
// clipped, leaving v_uv at 0 to 1 over the visible part. A single triangle also has no diagonal
// edge across the screen.
inline constexpr const char* kFullscreenVertex = R"(#version 300 es
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Keeps only the part of a pixel above the threshold, measured on its strongest channel, and
// scales all three channels alike so the hue stays. With a threshold of 0.8, (1.0, 0.5, 0.25) has
// b = 1.0 and k = 0.2 and comes out as (0.2, 0.1, 0.05). A pixel at or below the threshold turns
// black, and the result grows from zero there, so no hard edge shows where brightness crosses it.
// The 1e-4 floor keeps a black pixel from dividing zero by zero.
inline constexpr const char* kBrightFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_src;
uniform float u_threshold;
void main() {
    vec3 c = texture(u_src, v_uv).rgb;
    float b = max(max(c.r, c.g), c.b);
    float k = max(b - u_threshold, 0.0) / max(b, 1e-4);
    o_color = vec4(c * k, 1.0);
}
)";

// Blurs along one axis, so a round blur takes two passes with u_step turned from one axis to the
// other. With u_step at one texel, each outer fetch falls between two texels and linear filtering
// blends them: offset 1.3846 reads about 62% of texel 1 and 38% of texel 2. Five fetches thus do
// the work of nine, but only if the source texture filters linearly. The weights add up to 1
// (0.227 + 2 × 0.316 + 2 × 0.070), so overall brightness holds; change one and the others must
// make up for it.
inline constexpr const char* kBlurFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_src;
uniform vec2 u_step;
void main() {
    vec3 c = texture(u_src, v_uv).rgb * 0.2270270;
    c += texture(u_src, v_uv + u_step * 1.3846154).rgb * 0.3162162;
    c += texture(u_src, v_uv - u_step * 1.3846154).rgb * 0.3162162;
    c += texture(u_src, v_uv + u_step * 3.2307692).rgb * 0.0702703;
    c += texture(u_src, v_uv - u_step * 3.2307692).rgb * 0.0702703;
    o_color = vec4(c, 1.0);
}
)";

// The order matters: warp, colour fringes, bloom, exposure, contrast, saturation, vignette, and
// the clamp last, so bright sums survive until the grading is done. With distortion -0.5, aspect 1
// and scale 1, reach is 1.2: the corner would sample at 1.1, and dividing by reach brings it back
// to 1.0. Contrast 50 stretches distances from 0.5 by 1.5, so 0.7 becomes 0.8; saturation -100
// leaves only luma. The vignette measures from v_uv, not the warped uv, so distortion does not
// bend it, and dist is 1 in the corners at every aspect.
inline constexpr const char* kCompositeFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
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

// Copies the colour and writes alpha as 1, dropping whatever alpha the source held, so the target
// ends up opaque. If the source and target differ in size, the texture's own filter does the
// scaling.
inline constexpr const char* kCopyFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_src;
void main() { o_color = vec4(texture(u_src, v_uv).rgb, 1.0); }
)";

}  // namespace kolvant::gl
