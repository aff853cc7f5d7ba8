// The registry of material kinds and the engine's generic kinds.
#include "engine/render/material_kind.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "engine/render/shader.h"

namespace kolvant {

// Keeps the registry that turns a kind's handle into its shader body and properties, and reads
// values from a renderer's property block or, where the block lacks them, from its material. The
// registry fills itself with the engine's four kinds on first use; a handle is a plain index, so
// their order must match the ShaderKind constants. Register adds kinds under the mutex, while
// lookups go by the atomic count, and Get and ProgramOf read an id outside it as kind 0.
float MaterialValues::Float(int id) const {
    return block_.HasProperty(id) ? block_.GetFloat(id) : material_.GetFloat(id);
}

Color MaterialValues::ColorOf(int id) const {
    return block_.HasProperty(id) ? block_.GetColor(id) : material_.GetColor(id);
}

Vector4 MaterialValues::Vector(int id, Vector4 fallback) const {
    return block_.HasProperty(id) ? block_.GetVector(id)
                                  : material_.properties().GetVector(id, fallback);
}

namespace {

using Type = MaterialProperty::Type;
const MaterialProperty kColor{"_Color", Type::Color, {1, 1, 1, 1}};
const MaterialProperty kMainTex{"_MainTex", Type::Texture, {0, 0, 0, 0}};

MaterialKind SpriteKind() {
    MaterialKind k;
    k.name = "Sprite";
    k.patterned = true;
    k.properties = {kColor, kMainTex, {"_Pattern", Type::Float, {0, 0, 0, 0}}};
    k.shaderBody = R"(
    vec2 p = v_local.xy, h = v_local.zw;
    vec4 c = v_color;
    float d;
    float cov;
    if (shapeId() == SHAPE_TEXTURE) { c *= sampleTexture(v_uv); cov = 1.0; }
    else { cov = shapeCoverage(p, h, d); c.rgb = patterned(c.rgb, p); }
    cov *= fillMask(p, h);
    float a = c.a * cov;
    return vec4(c.rgb * lighting() * a, a);
)";
    return k;
}

MaterialKind ParticleKind() {
    MaterialKind k;
    k.name = "Particle";
    k.properties = {kColor};
    k.shaderBody = R"(
    vec2 p = v_local.xy / v_local.zw;
    float r = length(p);
    float a = v_color.a * smoothstep(1.0, 0.35, r);
    return vec4(v_color.rgb * lighting() * a, a);
)";
    return k;
}

// local.x along the trail (0 head .. 1 tail), local.y across (-1 .. 1).
MaterialKind TrailKind() {
    MaterialKind k;
    k.name = "Trail";
    k.properties = {kColor};
    k.sharesProgramOf = ShaderKind::Particle;
    k.shaderBody = R"(
    float a = v_color.a * smoothstep(1.0, 0.55, abs(v_local.y));
    return vec4(v_color.rgb * lighting() * a, a);
)";
    return k;
}

// p0 = the texture's scale (xy) and offset (zw).
MaterialKind BackgroundKind() {
    MaterialKind k;
    k.name = "Background";
    k.backdrop = true;
    k.properties = {kColor, kMainTex, {"_MainTex_ST", Type::Vector, {1, 1, 0, 0}}};
    // Hands the scale and offset to the body as v_p0, so the two must agree on the layout. With
    // (2, 1, 0.5, 0), a uv of (0.25, 0.5) samples at (1.0, 0.5).
    k.pack = [](const MaterialValues& v, QuadParams& out) {
        static const int st = Shader::PropertyToID("_MainTex_ST");
        out.p0 = v.Vector(st, {1, 1, 0, 0});
    };
    k.shaderBody = R"(
    vec2 uv = v_uv * v_p0.xy + v_p0.zw;
    vec4 c = v_color * sampleTexture(uv);
    return vec4(c.rgb * lighting() * c.a, c.a);
)";
    return k;
}

struct Registry {
    std::mutex mutex;
    std::deque<MaterialKind> kinds;  // a deque: registering never moves a kind others read
    std::deque<int> programs;        // by kind: the kind whose program draws it
    std::deque<std::atomic<int>> programSizes;  // by kind: how many kinds its program draws
    std::atomic<int> count{0};
    Registry() {
        // In the order of the ShaderKind constants.
        for (MaterialKind k : {SpriteKind(), ParticleKind(), TrailKind(), BackgroundKind()})
            Add(std::move(k));
    }
    void Add(MaterialKind kind) {
        const int id = static_cast<int>(kinds.size());
        int program = id;
        // Only a kind registered earlier can be shared with. Reading its entry in programs, not
        // its id, lands on the program's owner even when that kind shares one itself. After the
        // built-in kinds, programs holds 0, 1, 1, 3.
        if (kind.sharesProgramOf && kind.sharesProgramOf->id >= 0 && kind.sharesProgramOf->id < id)
            program = programs[static_cast<size_t>(kind.sharesProgramOf->id)];
        kinds.push_back(std::move(kind));
        programs.push_back(program);
        // The new kind's own slot must exist before the count goes up, since a kind that shares
        // nothing counts itself there.
        programSizes.emplace_back(0);
        ++programSizes[static_cast<size_t>(program)];
        // Published last, so an id below count has its entries in all three deques.
        count.store(id + 1, std::memory_order_release);
    }
};

// Built on the first call, so a kind can be registered even during static initialisation.
Registry& Kinds() {
    static Registry r;
    return r;
}

}  // namespace

ShaderKind MaterialKinds::Register(MaterialKind kind) {
    Registry& r = Kinds();
    std::lock_guard lock(r.mutex);
    // The first registration of a name wins; the body and properties of a later one are dropped.
    for (size_t i = 0; i < r.kinds.size(); ++i)
        if (r.kinds[i].name == kind.name) return {static_cast<int>(i)};
    r.Add(std::move(kind));
    return {static_cast<int>(r.kinds.size()) - 1};
}

const MaterialKind& MaterialKinds::Get(ShaderKind kind) {
    Registry& r = Kinds();
    const int n = r.count.load(std::memory_order_acquire);
    return r.kinds[static_cast<size_t>(kind.id >= 0 && kind.id < n ? kind.id : 0)];
}

int MaterialKinds::Count() {
    return Kinds().count.load(std::memory_order_acquire);
}

ShaderKind MaterialKinds::ProgramOf(ShaderKind kind) {
    Registry& r = Kinds();
    const int n = r.count.load(std::memory_order_acquire);
    return {r.programs[static_cast<size_t>(kind.id >= 0 && kind.id < n ? kind.id : 0)]};
}

// Gives 0 for an unknown id and also for a kind drawn by another's program: with the built-in
// kinds, Particle gives 2 and Trail 0.
int MaterialKinds::KindsOfProgram(ShaderKind program) {
    Registry& r = Kinds();
    const int n = r.count.load(std::memory_order_acquire);
    if (program.id < 0 || program.id >= n) return 0;
    return r.programSizes[static_cast<size_t>(program.id)].load(std::memory_order_acquire);
}

}  // namespace kolvant
