// Property ids, property sets and materials.
#include "engine/render/shader.h"

#include <atomic>
#include <map>
#include <mutex>

namespace kolvant {

namespace {
// Both containers grow together under the mutex: the name with id n is names[n - 1], and ids maps
// it back to n.
struct PropertyRegistry {
    std::mutex mutex;
    std::map<std::string, int, std::less<>> ids;  // found by view: no string made to look up
    std::vector<std::string> names;
};
// Built on first use, so property ids can be asked for during static initialisation.
PropertyRegistry& Registry() {
    static PropertyRegistry r;
    return r;
}
// Atomic, so materials made on different threads still get different ids.
std::atomic<uint64_t> nextMaterialId{1};
}  // namespace

int Shader::PropertyToID(std::string_view name) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.ids.find(name); it != r.ids.end()) return it->second;
    std::string key(name);
    // Ids count from 1, so the third new name gets 3 and 0 never names a property.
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

std::vector<std::string> Shader::PropertyNames(ShaderKind kind) {
    std::vector<std::string> names;
    for (const MaterialProperty& p : MaterialKinds::Get(kind).properties) names.push_back(p.name);
    return names;
}

// Overwrites in place, so an id occurs at most once among the values and the linear searches of
// the getters find the current one. Textures are kept in a list of their own.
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

// Reads the first component whatever was stored, so for a colour this is its red.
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

// A texture entry counts even when it holds null, which GetTexture alone cannot tell from a
// missing one.
bool PropertySet::HasProperty(int id) const {
    for (const auto& value : values_)
        if (value.id == id) return true;
    for (const auto& [k, tex] : textures_)
        if (k == id) return true;
    return false;
}

// Values of `other` win and ids it lacks stay: {1: 0.5, 2: 1} overlaid with {1: 0.8} becomes {1:
// 0.8, 2: 1}.
void PropertySet::Overlay(const PropertySet& other) {
    for (const auto& value : other.values_) Set(value.id, value.v, value.scalar);
    for (const auto& [k, tex] : other.textures_) SetTexture(k, tex);
}

Material::Material(ShaderKind kind, std::string name)
    : shader_(kind), name_(std::move(name)), id_(nextMaterialId++) {
    // Every kind starts from the look's defaults so an unset property still draws sensibly.
    props_.SetColor(Shader::PropertyToID("_Color"), Color::White());
    // Runs after the white _Color above, so a kind that lists _Color itself replaces it with its
    // own default.
    for (const MaterialProperty& p : MaterialKinds::Get(kind).properties) {
        const int id = Shader::PropertyToID(p.name);
        switch (p.type) {
            case MaterialProperty::Type::Float:
                props_.SetFloat(id, p.value.x);
                break;
            case MaterialProperty::Type::Color:
                props_.SetColor(id, {p.value.x, p.value.y, p.value.z, p.value.w});
                break;
            case MaterialProperty::Type::Vector:
                props_.SetVector(id, p.value);
                break;
            // No default to store: the property stays absent, and GetTexture gives null, until one
            // is set.
            case MaterialProperty::Type::Texture:
                break;
        }
    }
}

// The "_ST" vector holds scale in x, y and offset in z, w. Only the offset half changes here: on
// an unset "_MainTex", offset (0.25, 0) stores (1, 1, 0.25, 0).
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

// The counterpart of SetTextureOffset: keeps z, w and replaces x, y, so the two can be called in
// either order.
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

// The constructor gives the copy a fresh id, so the renderer sees a different material. An unnamed
// clone of "Glow" is called "Glow (Instance)".
std::shared_ptr<Material> Material::Clone(std::string name) const {
    auto m =
        std::make_shared<Material>(shader_, name.empty() ? name_ + " (Instance)" : std::move(name));
    m->lit = lit;
    // Replaces the defaults the constructor just filled in.
    m->props_ = props_;
    return m;
}

// Made at the first request for its kind and kept for the life of the process. Every caller gets
// the same object, so a change to it shows wherever it is used; Clone it first to change one user.
std::shared_ptr<Material> Material::Default(ShaderKind kind) {
    static std::map<ShaderKind, std::shared_ptr<Material>> defaults;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // A new key starts as a null pointer, which the next line fills while the lock is held, so two
    // threads cannot make two defaults.
    auto& m = defaults[kind];
    if (!m) m = std::make_shared<Material>(kind, "Default");
    return m;
}

}  // namespace kolvant
