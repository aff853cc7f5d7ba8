// Property ids, property sets and materials.
#include "engine/render/shader.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kolvant {

namespace {
struct PropertyRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
PropertyRegistry& Registry() {
    static PropertyRegistry r;
    return r;
}
std::atomic<uint64_t> nextMaterialId{1};
}  // namespace

int Shader::PropertyToID(std::string_view name) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    std::string key(name);
    if (auto it = r.ids.find(key); it != r.ids.end()) return it->second;
    const int id = static_cast<int>(r.names.size()) + 1;
    r.ids.emplace(key, id);
    r.names.push_back(std::move(key));
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string unknown;
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (id < 1 || id > static_cast<int>(r.names.size())) return unknown;
    return r.names[static_cast<size_t>(id - 1)];
}

const std::vector<std::string>& Shader::PropertyNames(ShaderKind kind) {
    static const std::map<ShaderKind, std::vector<std::string>> names{
        {ShaderKind::Sprite, {"_Color", "_MainTex", "_Pattern"}},
        {ShaderKind::Piece,
         {"_Color", "_GlowColor", "_Glow", "_WarpStrength", "_OutlineAlpha", "_OutlineWidth",
          "_OutlineColor", "_OutlineGlow", "_Pattern"}},
        {ShaderKind::Gauge,
         {"_RadialClip2", "_OutlineColor", "_OutlineGlow", "_Color", "_FadeAmount"}},
        {ShaderKind::Lava, {"_Color", "_Glow"}},
        {ShaderKind::Trail, {"_Color", "_ColorRampLuminosity", "_OverlayBlend"}},
        {ShaderKind::Background, {"_Color", "_MainTex"}},
        {ShaderKind::Border, {"_Color", "_GlowColor", "_GradTopLeftCol", "_GradBotLeftCol"}},
        {ShaderKind::Particle, {"_Color"}},
    };
    return names.at(kind);
}

void PropertySet::Set(int id, const Vector4& v, bool scalar) {
    for (auto& value : values_)
        if (value.id == id) {
            value.v = v;
            value.scalar = scalar;
            return;
        }
    values_.push_back({id, v, scalar});
}

void PropertySet::SetTexture(int id, TexturePtr t) {
    for (auto& [k, tex] : textures_)
        if (k == id) {
            tex = std::move(t);
            return;
        }
    textures_.emplace_back(id, std::move(t));
}

float PropertySet::GetFloat(int id, float fallback) const {
    for (const auto& value : values_)
        if (value.id == id) return value.v.x;
    return fallback;
}

Color PropertySet::GetColor(int id, Color fallback) const {
    for (const auto& value : values_)
        if (value.id == id) return {value.v.x, value.v.y, value.v.z, value.v.w};
    return fallback;
}

Vector4 PropertySet::GetVector(int id, Vector4 fallback) const {
    for (const auto& value : values_)
        if (value.id == id) return value.v;
    return fallback;
}

TexturePtr PropertySet::GetTexture(int id) const {
    for (const auto& [k, tex] : textures_)
        if (k == id) return tex;
    return nullptr;
}

bool PropertySet::HasProperty(int id) const {
    for (const auto& value : values_)
        if (value.id == id) return true;
    for (const auto& [k, tex] : textures_)
        if (k == id) return true;
    return false;
}

void PropertySet::Overlay(const PropertySet& other) {
    for (const auto& value : other.values_) Set(value.id, value.v, value.scalar);
    for (const auto& [k, tex] : other.textures_) SetTexture(k, tex);
}

Material::Material(ShaderKind kind, std::string name)
    : shader_(kind), name_(std::move(name)), id_(nextMaterialId++) {
    // Every kind starts from the look's defaults so an unset property still draws sensibly.
    auto f = [&](const char* n, float v) { props_.SetFloat(Shader::PropertyToID(n), v); };
    auto c = [&](const char* n, Color v) { props_.SetColor(Shader::PropertyToID(n), v); };
    c("_Color", Color::White());
    switch (kind) {
        case ShaderKind::Piece:
            c("_GlowColor", Color::White());
            f("_Glow", 0);
            f("_WarpStrength", 0);
            f("_OutlineAlpha", 1);
            f("_OutlineWidth", 0.05f);
            c("_OutlineColor", Color::White());
            f("_OutlineGlow", 1);
            f("_Pattern", 0);
            break;
        case ShaderKind::Gauge:
            f("_RadialClip2", 0);
            c("_OutlineColor", Color::White());
            f("_OutlineGlow", 1);
            f("_FadeAmount", 0);
            break;
        case ShaderKind::Lava:
            f("_Glow", 2);
            break;
        case ShaderKind::Trail:
            f("_ColorRampLuminosity", 0);
            f("_OverlayBlend", 0.5f);
            break;
        case ShaderKind::Background:
            props_.SetVector(Shader::PropertyToID("_MainTex_ST"), {1, 1, 0, 0});
            break;
        case ShaderKind::Border:
            c("_GlowColor", Color::White());
            c("_GradTopLeftCol", Color::White());
            c("_GradBotLeftCol", Color::White().WithAlpha(0));
            break;
        case ShaderKind::Sprite:
            f("_Pattern", 0);
            break;
        case ShaderKind::Particle:
            break;
    }
}

void Material::SetTextureOffset(std::string_view textureName, Vector2 offset) {
    const int id = Shader::PropertyToID(std::string(textureName) + "_ST");
    Vector4 st = props_.GetVector(id, {1, 1, 0, 0});
    props_.SetVector(id, {st.x, st.y, offset.x, offset.y});
}

Vector2 Material::GetTextureOffset(std::string_view textureName) const {
    const Vector4 st =
        props_.GetVector(Shader::PropertyToID(std::string(textureName) + "_ST"), {1, 1, 0, 0});
    return {st.z, st.w};
}

void Material::SetTextureScale(std::string_view textureName, Vector2 scale) {
    const int id = Shader::PropertyToID(std::string(textureName) + "_ST");
    Vector4 st = props_.GetVector(id, {1, 1, 0, 0});
    props_.SetVector(id, {scale.x, scale.y, st.z, st.w});
}

Vector2 Material::GetTextureScale(std::string_view textureName) const {
    const Vector4 st =
        props_.GetVector(Shader::PropertyToID(std::string(textureName) + "_ST"), {1, 1, 0, 0});
    return {st.x, st.y};
}

std::shared_ptr<Material> Material::Clone(std::string name) const {
    auto m =
        std::make_shared<Material>(shader_, name.empty() ? name_ + " (Instance)" : std::move(name));
    m->lit = lit;
    m->props_ = props_;
    return m;
}

std::shared_ptr<Material> Material::Default(ShaderKind kind) {
    static std::map<ShaderKind, std::shared_ptr<Material>> defaults;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& m = defaults[kind];
    if (!m) m = std::make_shared<Material>(kind, "Default");
    return m;
}

}  // namespace kolvant
