// What the world draws this frame, in order, without GL: the enabled renderers sorted by
// layer, order and enabling, grouped into batches that draw together (one per program and
// texture, unless something of another drawn between them overlaps), and the lights the
// shaders see. The back end only turns the batches into vertices and draw calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/material_kind.h"
#include "engine/render/shader_source.h"

namespace kolvant {

struct RenderRegistry;
class Light2D;

/// The lights of a frame as the shaders take them.
struct LightSet {
    /// -1: no light at all, lit materials draw as unlit ones; else the point lights passed.
    int count = -1;
    float ambient[3] = {1, 1, 1};
    float position[shader_source::kMaxPointLights * 4] = {};  // x, y, outer radius, intensity
    float color[shader_source::kMaxPointLights * 3] = {};
    std::vector<const Light2D*> pointLights;  // those passed, in order

    /// Global lights add up to the ambient term; the first point lights are passed.
    void Gather(const RenderRegistry& registry);
};

class DrawList {
public:
    DrawList();
    enum class ItemType { Sprite, Shadow, Text, Trail, Particles };
    struct Item {
        int layer, order;
        int sub;  // shadows draw just under their sprite
        uint64_t serial;
        ItemType type;
        void* ptr;
        int light;  // shadows: the index of their light in LightSet::pointLights
        uint32_t index = 0;
    };
    /// The box an item may draw in; unbounded: anywhere.
    struct Extent {
        bool bounded = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        void Add(const Extent& e);
        bool Meets(const Extent& e) const;
    };
    /// Items of one program drawn by one call, in this order. `texture` is what they sample
    /// (null: nothing yet).
    struct Batch {
        ShaderKind kind;  // the kind the program is named by (MaterialKinds::ProgramOf)
        const void* texture = nullptr;
        Extent extent;
        std::vector<uint32_t> items;
    };
    /// The texture of items that sample a plain white one (a backdrop with no texture of its
    /// own, a texture sprite with none).
    static const void* const kWhite;

    /// Gathers, sorts and batches what `registry` holds; `lights` gives the shadows.
    void Build(const RenderRegistry& registry, const LightSet& lights);

    const std::vector<Item>& items() const { return items_; }
    /// The batches of the last Build, in drawing order.
    size_t batchCount() const { return batchCount_; }
    const Batch& batch(size_t i) const { return batches_[i]; }

private:
    void Gather(const RenderRegistry& registry, const LightSet& lights);
    void Sort();
    void PlanBatches();
    /// Where an item draws, what it samples and with which kind; false when it draws nothing.
    bool Describe(const Item& item, Extent& extent, const void*& texture, ShaderKind& kind);

    std::vector<Item> items_;
    std::vector<Batch> batches_;  // kept with their lists from frame to frame
    std::vector<Extent> extents_;
    // A particle system's particles one by one ([partsFrom_[i], partsTo_[i]) of parts_): its
    // whole extent would part it from the sprites it merely stands among.
    std::vector<Extent> parts_;
    std::vector<uint32_t> partsFrom_, partsTo_;
    size_t batchCount_ = 0;
};

}  // namespace kolvant
