// Property ids, materials and per-renderer property blocks. Every property a kind lists has a
// uniform (or vertex attribute) in that kind's shader.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material_kind.h"
#include "engine/render/texture.h"

namespace kolvant {

class Shader {
public:
    /// The same id for the same name for the life of the process.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);
    /// The properties a kind's shader honours.
    static std::vector<std::string> PropertyNames(ShaderKind kind);
};

/// Property values keyed by id: floats, colours / vectors (kept as four floats) and textures.
class PropertySet {
public:
    void SetFloat(int id, float v) { Set(id, {v, 0, 0, 0}, true); }
    void SetColor(int id, const Color& c) { Set(id, {c.r, c.g, c.b, c.a}, false); }
    void SetVector(int id, const Vector4& v) { Set(id, v, false); }
    void SetTexture(int id, TexturePtr t);
    /// Missing properties read as `fallback`.
    float GetFloat(int id, float fallback = 0) const;
    Color GetColor(int id, Color fallback = Color::White()) const;
    Vector4 GetVector(int id, Vector4 fallback = {0, 0, 0, 0}) const;
    TexturePtr GetTexture(int id) const;
    bool HasProperty(int id) const;
    bool isEmpty() const { return values_.empty() && textures_.empty(); }
    void Clear() {
        values_.clear();
        textures_.clear();
    }
    /// Copies every value of `other` over this set.
    void Overlay(const PropertySet& other);

private:
    void Set(int id, const Vector4& v, bool scalar);
    struct Value {
        int id;
        Vector4 v;
        bool scalar;
    };
    std::vector<Value> values_;
    std::vector<std::pair<int, TexturePtr>> textures_;
};

/// A shader kind with property values. Renderers share a material unless given their own
/// copy; the shared default of each kind holds the look's default values.
class Material {
public:
    explicit Material(ShaderKind kind, std::string name = {});
    ShaderKind shader() const { return shader_; }
    const std::string& name() const { return name_; }

    /// Lit materials are shaded by the scene's 2D lights; unlit ones ignore them.
    bool lit = false;

    void SetFloat(std::string_view name, float v) {
        props_.SetFloat(Shader::PropertyToID(name), v);
    }
    void SetFloat(int id, float v) { props_.SetFloat(id, v); }
    void SetColor(int id, const Color& c) { props_.SetColor(id, c); }
    void SetColor(std::string_view name, const Color& c) {
        props_.SetColor(Shader::PropertyToID(name), c);
    }
    void SetVector(int id, const Vector4& v) { props_.SetVector(id, v); }
    void SetTexture(int id, TexturePtr t) { props_.SetTexture(id, std::move(t)); }
    float GetFloat(int id) const { return props_.GetFloat(id); }
    float GetFloat(std::string_view name) const {
        return props_.GetFloat(Shader::PropertyToID(name));
    }
    Color GetColor(int id) const { return props_.GetColor(id); }
    Vector4 GetVector(int id) const { return props_.GetVector(id); }
    TexturePtr GetTexture(int id) const { return props_.GetTexture(id); }
    bool HasProperty(int id) const { return props_.HasProperty(id); }

    /// Offset and scale of a texture property (e.g. "_MainTex"), as stored in "<name>_ST".
    void SetTextureOffset(std::string_view textureName, Vector2 offset);
    Vector2 GetTextureOffset(std::string_view textureName) const;
    void SetTextureScale(std::string_view textureName, Vector2 scale);
    Vector2 GetTextureScale(std::string_view textureName) const;
    Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }

    const PropertySet& properties() const { return props_; }
    /// An independent copy (a material instance).
    std::shared_ptr<Material> Clone(std::string name = {}) const;

    /// The shared default material of a kind, with the look's default values.
    static std::shared_ptr<Material> Default(ShaderKind kind);
    /// Process-unique, so the renderer can tell materials apart cheaply.
    uint64_t id() const { return id_; }

private:
    ShaderKind shader_;
    std::string name_;
    PropertySet props_;
    uint64_t id_;
};

using MaterialPtr = std::shared_ptr<Material>;

/// Per-renderer overrides of its material's values; set with SetPropertyBlock, read back with
/// GetPropertyBlock (a copy: change it and set it again).
class MaterialPropertyBlock : public PropertySet {};

}  // namespace kolvant
