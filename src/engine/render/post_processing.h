// The post-processing volume: a profile of screen effects drawn as passes over the frame.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

struct VolumeComponent {
    virtual ~VolumeComponent() = default;
    bool active = true;
};

/// Darkens the frame towards its edges. intensity 0..1.
struct Vignette : VolumeComponent {
    float intensity = 0;
    float smoothness = 0.4f;
    Color color = Color::Black();
};
/// Splits red and blue towards the edges. intensity 0..1.
struct ChromaticAberration : VolumeComponent {
    float intensity = 0;
};
/// saturation −100 (grey) .. 100; postExposure in stops; contrast −100..100.
struct ColorAdjustments : VolumeComponent {
    float saturation = 0;
    float postExposure = 0;
    float contrast = 0;
};
/// Barrel (> 0) or pincushion (< 0) warp of the frame. intensity −1..1.
struct LensDistortion : VolumeComponent {
    float intensity = 0;
    float scale = 1;
};
/// Bright parts bleed light around them.
struct Bloom : VolumeComponent {
    float intensity = 1;
    float threshold = 0.75f;
    float scatter = 0.7f;
    Color tint = Color::White();
};

class VolumeProfile {
public:
    template <class T>
    T& Add() {
        if (T* existing = Get<T>()) return *existing;
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        components_.push_back(std::move(owned));
        return ref;
    }
    template <class T>
    T* Get() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    bool TryGet(T*& out) const {
        out = Get<T>();
        return out != nullptr;
    }
    template <class T>
    bool Has() const {
        return Get<T>() != nullptr;
    }
    /// A profile with all five effects, neutral, bloom on.
    static std::shared_ptr<VolumeProfile> CreateDefault();

private:
    std::vector<std::unique_ptr<VolumeComponent>> components_;
};

/// Applies its profile to the whole frame while enabled. With several, the last enabled wins.
class Volume : public Component {
public:
    std::shared_ptr<VolumeProfile> profile;
    float weight = 1;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kolvant
