// What is there to draw: every enabled renderer, text, light and volume registers itself here
// while enabled, so the renderer never walks the scene graph.
#pragma once

#include <algorithm>
#include <vector>

namespace kolvant {

class SpriteRenderer;
class TrailRenderer;
class ParticleSystem;
class Text;
class Light2D;
class ShadowCaster2D;
class Volume;
class Camera;

struct RenderRegistry {
    std::vector<SpriteRenderer*> sprites;
    std::vector<TrailRenderer*> trails;
    std::vector<ParticleSystem*> particles;
    std::vector<Text*> texts;
    std::vector<Light2D*> lights;
    std::vector<ShadowCaster2D*> shadowCasters;
    std::vector<Volume*> volumes;
    std::vector<Camera*> cameras;
    std::vector<Text*> allTexts;  // enabled or not, for OnEnable ordering of world texts

    static RenderRegistry& Get();

    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        std::erase(list, item);
    }
};

}  // namespace kolvant
