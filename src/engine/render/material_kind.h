// Material kinds: what a material draws with. The engine registers its generic kinds (sprite,
// particle, trail, backdrop); a game registers its own looks at start-up. A kind brings its
// shader body, the properties it honours with their defaults, and how their values pack into
// the parameters of a drawn quad.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace kolvant {

class PropertySet;
class Material;

/// The handle of a registered kind. The engine's own kinds are constants; a game's come from
/// MaterialKinds::Register.
struct ShaderKind {
    int id = 0;

    static const ShaderKind Sprite;      // flat tint: "_Color"; "_Pattern" marks the fill
    static const ShaderKind Particle;    // soft round particles
    static const ShaderKind Trail;       // a ribbon fading towards its edges
    static const ShaderKind Background;  // a scrolling textured backdrop: "_MainTex" and its ST

    friend constexpr bool operator==(ShaderKind a, ShaderKind b) { return a.id == b.id; }
    friend constexpr bool operator<(ShaderKind a, ShaderKind b) { return a.id < b.id; }
};
inline constexpr ShaderKind ShaderKind::Sprite{0};
inline constexpr ShaderKind ShaderKind::Particle{1};
inline constexpr ShaderKind ShaderKind::Trail{2};
inline constexpr ShaderKind ShaderKind::Background{3};

/// "_Pattern" of patterned kinds: dark marks drawn over a shape's fill, in the shape's own
/// units so they ride with it, for players who tell colours apart by shape.
enum class FillPattern { None = 0, Stripes = 1, Dots = 2, Chevrons = 3, Rings = 4 };

/// A renderer's values as drawn: its property block over its material.
class MaterialValues {
public:
    MaterialValues(const PropertySet& block, const Material& material)
        : block_(block), material_(material) {}
    float Float(int id) const;
    Color ColorOf(int id) const;
    Vector4 Vector(int id, Vector4 fallback) const;

private:
    const PropertySet& block_;
    const Material& material_;
};

/// What a kind's shader reads of a quad besides its colour and shape: v_p0, v_p1, v_p2 and
/// v_p3.zw (v_p3.xy carry the sprite's wave).
struct QuadParams {
    Vector4 p0{0}, p1{0}, p2{0};
    Vector2 p3zw{0};
};

struct MaterialProperty {
    enum class Type { Float, Color, Vector, Texture };
    std::string name;
    Type type = Type::Float;
    Vector4 value{0};  // the default (colours as r, g, b, a); none for textures
};

struct MaterialKind {
    std::string name;
    /// GLSL statements of a function that returns the fragment's premultiplied colour. They
    /// may use the quad's varyings (v_uv, v_local, v_color, v_p0..v_p3, v_shape, v_world), the
    /// shared helpers (shapeCoverage, coverage, lighting, patterned, over, hash, fillMask) and
    /// sampleTexture(uv).
    std::string shaderBody;
    /// Every property the shader honours; the defaults are each new material's values.
    std::vector<MaterialProperty> properties;
    /// Fills what the shader reads of a quad; null: nothing beyond colour and shape.
    void (*pack)(const MaterialValues& values, QuadParams& out) = nullptr;
    /// How far (world units) the shader draws beyond a sprite of half-size (hx, hy): glows
    /// and outlines. Null: not at all.
    float (*padding)(const MaterialValues& values, float hx, float hy) = nullptr;
    /// False: "_Color" names the colour the sprite already has, so only its alpha applies
    /// (tinting by both would square the colour).
    bool tintByColor = true;
    /// Honours "_Pattern".
    bool patterned = false;
    /// Fills the view with the texture of "_MainTex" (scaled and offset by "_MainTex_ST").
    bool backdrop = false;
    /// Set: drawn by the program of that kind (registered before), its body chosen per quad,
    /// so the two batch together. Only for kinds of light, alike per-pixel work: software GL
    /// runs every body of a shared program for every pixel it draws.
    std::optional<ShaderKind> sharesProgramOf;
};

class MaterialKinds {
public:
    /// Registers a kind and returns its handle; a name registered before returns the handle
    /// it got then. Register before the first frame: a kind added later makes the renderer
    /// build its shader again.
    static ShaderKind Register(MaterialKind kind);
    /// The kind of a handle (an unknown handle reads as the sprite kind).
    static const MaterialKind& Get(ShaderKind kind);
    /// Kinds registered so far; handles run from 0 to Count() - 1.
    static int Count();
    /// The kind whose program draws `kind`: the first of those sharing it (itself when alone).
    static ShaderKind ProgramOf(ShaderKind kind);
    /// How many kinds the program of `program` draws.
    static int KindsOfProgram(ShaderKind program);
};

}  // namespace kolvant
