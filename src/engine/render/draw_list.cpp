// Gathering, sorting and batching the world's draws; gathering its lights.
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/render/trail_renderer.h"

namespace kolvant {

namespace {

// Only the address counts, never the value: kWhite points here, so it is not null and matches no
// real texture's pointer.
const char whiteKey = 0;

// The z angle in radians. A quarter turn has w = z = 0.7071 and x = y = 0, which gives atan2(1,
// 0), or pi / 2.
float ZAngle(const Transform& t) {
    const Quaternion q = t.rotation();
    // Rotation about z only, as 2D objects use.
    return std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
}

// Either samples nothing, or both sample the same.
bool SharesTexture(const void* a, const void* b) {
    // Null fits any texture, but two textures that both fit null need not fit each other.
    // PlanBatches therefore gives a batch the first real texture that joins it, and compares later
    // items with that one.
    return !a || !b || a == b;
}

}  // namespace

const void* const DrawList::kWhite = &whiteKey;

// Rebuilt from nothing on each call. With no live light, count stays -1; with global lights only,
// it ends at 0; otherwise it is the number of point lights kept. Point lights past kMaxPointLights
// are dropped in registry order, not by distance or strength.
void LightSet::Gather(const RenderRegistry& registry) {
    count = -1;
    ambient[0] = ambient[1] = ambient[2] = 0;
    bool anyGlobal = false;
    int points = 0;
    pointLights.clear();
    for (const Light2D* l : registry.lights) {
        if (!l->enabled() || !l->gameObject().activeInHierarchy()) continue;
        // Any live light moves count off -1, a global one included, so that lit materials are no
        // longer drawn as unlit.
        if (count < 0) count = 0;
        if (l->lightType == Light2D::LightType::Global) {
            anyGlobal = true;
            ambient[0] += l->color.r * l->intensity;
            ambient[1] += l->color.g * l->intensity;
            ambient[2] += l->color.b * l->intensity;
        } else if (points < shader_source::kMaxPointLights) {
            // Four floats of position and three of color per light: the third light (points = 2)
            // fills position[8..11] and color[6..8]. Slots from count on keep the values of
            // earlier frames, so readers must stop at count.
            const Vector3 p = l->transform().position();
            position[points * 4 + 0] = p.x;
            position[points * 4 + 1] = p.y;
            position[points * 4 + 2] = l->pointLightOuterRadius;
            position[points * 4 + 3] = l->intensity;
            color[points * 3 + 0] = l->color.r;
            color[points * 3 + 1] = l->color.g;
            color[points * 3 + 2] = l->color.b;
            // Pushed in step with the arrays, so an index into pointLights is also the light's
            // slot in position and color. The shadow items carry this index.
            pointLights.push_back(l);
            ++points;
        }
    }
    if (count >= 0) {
        count = points;
        if (!anyGlobal) ambient[0] = ambient[1] = ambient[2] = 0.55f;  // dim, lights show
    }
}

// Unbounded absorbs everything: once set, no later box can bound the extent again. A default
// Extent is unbounded too, so a union has to start as a copy of its first box, not from an empty
// one.
void DrawList::Extent::Add(const Extent& e) {
    if (!e.bounded) {
        bounded = false;
        return;
    }
    x0 = std::min(x0, e.x0);
    y0 = std::min(y0, e.y0);
    x1 = std::max(x1, e.x1);
    y1 = std::max(y1, e.y1);
}

// Boxes that merely touch count as meeting: x ranges 0 to 1 and 1 to 2 do. An unbounded side meets
// anything.
bool DrawList::Extent::Meets(const Extent& e) const {
    return !bounded || !e.bounded || (x0 <= e.x1 && e.x0 <= x1 && y0 <= e.y1 && e.y0 <= y1);
}

// `lights` must already be gathered for this frame, since the shadow items store indices into its
// pointLights. Sorting has to come before batching, because batches hold positions in the sorted
// items_.
void DrawList::Build(const RenderRegistry& registry, const LightSet& lights) {
    Gather(registry, lights);
    Sort();
    PlanBatches();
}

void DrawList::Gather(const RenderRegistry& reg, const LightSet& lights) {
    items_.clear();
    for (SpriteRenderer* s : reg.sprites)
        if (s->enabled())
            items_.push_back(
                {s->sortingLayer, s->sortingOrder, 1, s->enableSerial(), ItemType::Sprite, s, -1});
    // One item per caster and passed point light, so 3 casters under 2 lights give 6 shadows. Each
    // borrows the layer, order and serial of its sprite and points at the sprite, not at the
    // caster.
    for (ShadowCaster2D* sc : reg.shadowCasters) {
        if (!sc->castsShadows || !sc->enabled()) continue;
        auto* s = sc->GetComponent<SpriteRenderer>();
        // The caster can be enabled while the sprite on the same object is not, and a hidden
        // sprite must cast nothing.
        if (!s || !s->isActiveAndEnabled()) continue;
        for (size_t li = 0; li < lights.pointLights.size(); ++li)
            items_.push_back({s->sortingLayer, s->sortingOrder, 0, s->enableSerial(),
                              ItemType::Shadow, s, static_cast<int>(li)});
    }
    // Serial 0 puts texts ahead of items with a higher serial at the same layer and order; among
    // themselves they keep their registry order.
    for (Text* t : reg.texts)
        if (t->worldSpace && t->enabled())
            items_.push_back({t->sortingLayer, t->sortingOrder, 1, 0, ItemType::Text, t, -1});
    for (TrailRenderer* t : reg.trails)
        if (t->enabled())
            items_.push_back(
                {t->sortingLayer, t->sortingOrder, 1, t->enableSerial(), ItemType::Trail, t, -1});
    for (ParticleSystem* p : reg.particles)
        if (p->enabled())
            items_.push_back({p->sortingLayer, p->sortingOrder, 1, p->enableSerial(),
                              ItemType::Particles, p, -1});
}

void DrawList::Sort() {
    // The place in the list settles ties as a stable sort would, without its buffer.
    for (size_t i = 0; i < items_.size(); ++i) items_[i].index = static_cast<uint32_t>(i);
    // The index is unique, so no two items compare equal and the result is fully determined. As
    // sub is compared before serial, all shadows of one layer and order lie under all other items
    // there, not just under their own sprite.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.sub != b.sub) return a.sub < b.sub;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.index < b.index;
    });
}

DrawList::DrawList() {
    // Room for a busy frame from the start, so the first one does not grow the lists in play.
    constexpr size_t kItems = 1024, kBatches = 32;
    items_.reserve(kItems);
    extents_.reserve(kItems);
    parts_.reserve(kItems);
    partsFrom_.reserve(kItems);
    partsTo_.reserve(kItems);
    // Resized rather than reserved, so that each batch exists and can be given room of its own.
    // The number in use is batchCount_, not batches_.size().
    batches_.resize(kBatches);
    for (Batch& b : batches_) b.items.reserve(kItems / 4);
}

// Starts from an unbounded extent, no texture and the Sprite kind, and each case narrows these.
// For particle systems it also appends one box per particle to parts_, so the caller has to note
// the size of parts_ before and after.
bool DrawList::Describe(const Item& it, Extent& e, const void*& texture, ShaderKind& kind) {
    e = {};
    texture = nullptr;
    kind = ShaderKind::Sprite;
    // A box around (cx, cy) of half-size (rx, ry) turned by `angle`.
    auto around = [&](float cx, float cy, float rx, float ry, float angle) {
        // A margin for rounding: the extents need only be no smaller than what is drawn.
        constexpr float kSlack = 0.05f;
        // The upright box that encloses a turned one. Half-sizes 2 and 1 turned by a quarter give
        // 1.05 and 2.05, slack included.
        const float c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
        const float ex = c * rx + s * ry + kSlack, ey = s * rx + c * ry + kSlack;
        e.bounded = true;
        e.x0 = cx - ex;
        e.y0 = cy - ey;
        e.x1 = cx + ex;
        e.y1 = cy + ey;
    };
    // The first box is assigned, as adding it to the default, unbounded extent would leave that
    // unbounded.
    auto grow = [&](float x0, float y0, float x1, float y1, bool& first) {
        Extent one;
        one.bounded = true;
        one.x0 = x0;
        one.y0 = y0;
        one.x1 = x1;
        one.y1 = y1;
        if (first)
            e = one;
        else
            e.Add(one);
        first = false;
    };
    switch (it.type) {
        case ItemType::Sprite:
        case ItemType::Shadow: {
            const SpriteRenderer& sr = *static_cast<const SpriteRenderer*>(it.ptr);
            const Transform& t = sr.transform();
            const Vector3 scale = t.lossyScale();
            const Vector2 local = sr.LocalSize();
            // The absolute value keeps the size positive when a negative scale mirrors the sprite.
            const float hx = std::fabs(local.x * scale.x) * 0.5f,
                        hy = std::fabs(local.y * scale.y) * 0.5f;
            if (hx <= 0 || hy <= 0) return false;
            const Vector3 p = t.position();
            const float angle = ZAngle(t);
            if (it.type == ItemType::Shadow) {
                // Pushed at most this far from its sprite, away from the light.
                const float push = 0.12f + 0.25f * std::min(hx, hy);
                // With hx = 1 and hy = 0.4 the push is 0.12 + 0.25 * 0.4 = 0.22, so the half-sizes
                // grow to 1.22 and 0.62. The texture stays null, so a shadow can join a batch of
                // its program whatever that samples.
                around(p.x, p.y, hx + push, hy + push, angle);
                return true;
            }
            const Material& mat = *sr.sharedMaterial();
            kind = mat.shader();
            const MaterialKind& look = MaterialKinds::Get(kind);
            const MaterialValues values(sr.propertyBlock(), mat);
            const Sprite* sp = sr.sprite.get();
            // The texture is looked up in the property block, then the material, then the sprite.
            // The extent stays unbounded, so no item of another batch can be moved past a
            // backdrop.
            if (look.backdrop) {
                static const int mainTex = Shader::PropertyToID("_MainTex");
                TexturePtr tex = sr.propertyBlock().GetTexture(mainTex);
                if (!tex) tex = mat.GetTexture(mainTex);
                if (!tex && sp && sp->shape == SpriteShape::Texture) tex = sp->texture;
                texture = tex ? static_cast<const void*>(tex.get()) : kWhite;
                return true;  // fills the view
            }
            // Sprites of other shapes leave the texture null and fit a batch with any texture.
            if (sp && sp->shape == SpriteShape::Texture)
                texture = sp->texture ? static_cast<const void*>(sp->texture.get()) : kWhite;
            // Some looks draw outside the sprite's own box; their padding widens the extent to
            // cover that.
            const float pad = look.padding ? look.padding(values, hx, hy) : 0;
            around(p.x, p.y, hx + pad, hy + pad, angle);
            return true;
        }
        case ItemType::Text: {
            const Text& text = *static_cast<const Text*>(it.ptr);
            const TextLayout& layout = text.Layout();
            if (layout.glyphs.empty() || !layout.atlas) return false;
            texture = layout.atlas.get();
            // The farthest glyph edge from the text's origin on each axis. Glyphs from x = -3 to 5
            // give rx = 5: a box centered on the origin, which can then be turned about it.
            float rx = 0, ry = 0;
            for (const GlyphQuad& g : layout.glyphs) {
                rx = std::max({rx, std::fabs(g.x0), std::fabs(g.x1)});
                ry = std::max({ry, std::fabs(g.y0), std::fabs(g.y1)});
            }
            const Transform& t = text.transform();
            const Vector3 p = t.position();
            const Vector3 sc = t.lossyScale();
            const float k = text.worldUnitsPerPixel;
            around(p.x, p.y, rx * std::fabs(k * sc.x), ry * std::fabs(k * sc.y), ZAngle(t));
            return true;
        }
        case ItemType::Particles: {
            const ParticleSystem& ps = *static_cast<const ParticleSystem*>(it.ptr);
            kind = ShaderKind::Particle;
            // World-space particles hold absolute positions; the others are offsets from the
            // system's position, as Emit stores them.
            const Vector3 origin = ps.main.worldSpace ? Vector3(0) : ps.transform().position();
            bool first = true;
            const auto& looks = ps.looks();
            for (size_t i = 0, n = ps.particles().size(); i < n; ++i) {
                const ParticleSystem::Particle& q = ps.particles()[i];
                const float r = looks[i].size * 0.5f + 0.05f;
                const float x = origin.x + q.position.x, y = origin.y + q.position.y;
                grow(x - r, y - r, x + r, y + r, first);
                Extent one;
                one.bounded = true;
                one.x0 = x - r;
                one.y0 = y - r;
                one.x1 = x + r;
                one.y1 = y + r;
                // Kept beside the union, so that PlanBatches can test the gaps between particles.
                parts_.push_back(one);
            }
            return !first;
        }
        case ItemType::Trail: {
            const TrailRenderer& tr = *static_cast<const TrailRenderer*>(it.ptr);
            // A trail needs two points to have a segment to draw.
            if (tr.points().size() < 2) return false;
            kind = tr.sharedMaterial()->shader();
            const float w = std::max(std::fabs(tr.startWidth), std::fabs(tr.endWidth)) *
                                std::fabs(tr.widthMultiplier) * 0.5f +
                            0.05f;
            bool first = true;
            for (const auto& pt : tr.points())
                grow(pt.position.x - w, pt.position.y - w, pt.position.x + w, pt.position.y + w,
                     first);
            return true;
        }
    }
    return false;
}

// Takes the items in sorted order and puts each into the latest batch that fits, or into a new
// one. An item may move ahead of others only where they do not overlap, so the picture stays that
// of the sorted order.
void DrawList::PlanBatches() {
    batchCount_ = 0;
    extents_.resize(items_.size());
    partsFrom_.resize(items_.size());
    partsTo_.resize(items_.size());
    parts_.clear();
    // Whether item `m` draws where `e` does (particle by particle for a particle system).
    auto itemMeets = [&](uint32_t m, const Extent& e) {
        // The cheap test on the whole extent rules out most of the work before single particles
        // are looked at.
        if (!extents_[m].Meets(e)) return false;
        // An empty range means the item is no particle system, and its one box has already
        // decided.
        if (partsFrom_[m] == partsTo_[m]) return true;
        for (uint32_t p = partsFrom_[m]; p < partsTo_[m]; ++p)
            if (parts_[p].Meets(e)) return true;
        return false;
    };
    // Whether anything in the batch draws where item `i` does (its whole extent first).
    auto meets = [&](const Batch& batch, uint32_t i) {
        if (!batch.extent.Meets(extents_[i])) return false;
        for (uint32_t m : batch.items) {
            if (partsFrom_[i] == partsTo_[i]) {
                if (itemMeets(m, extents_[i])) return true;
                continue;
            }
            for (uint32_t p = partsFrom_[i]; p < partsTo_[i]; ++p)
                if (itemMeets(m, parts_[p])) return true;
        }
        return false;
    };
    for (uint32_t i = 0; i < items_.size(); ++i) {
        Extent e;
        const void* texture;
        ShaderKind kind;
        partsFrom_[i] = static_cast<uint32_t>(parts_.size());
        const bool draws = Describe(items_[i], e, texture, kind);
        partsTo_[i] = static_cast<uint32_t>(parts_.size());
        extents_[i] = e;
        if (!draws) continue;
        // Kinds drawn by one program batch together.
        kind = MaterialKinds::ProgramOf(kind);
        // The latest batch it can join: one of its kind that samples what it samples, with
        // nothing in between that it would now draw in front of where they meet.
        size_t join = batchCount_;
        // Walks from the newest batch to the oldest. Take sprites of texture A, then a text, then
        // another sprite of A: it joins the first batch if it is clear of the text, else it opens
        // a third.
        for (size_t b = batchCount_; b-- > 0;) {
            const Batch& batch = batches_[b];
            if (batch.kind == kind && SharesTexture(batch.texture, texture)) {
                join = b;
                break;
            }
            // Tested only after the batch failed to match: overlapping the batch it joins does no
            // harm, as the item is appended last and still draws on top.
            if (meets(batch, i)) break;
        }
        if (join == batchCount_) {
            // Slots of earlier frames are reused with the room in their item lists, so each field
            // has to be set anew below.
            if (batches_.size() == batchCount_) batches_.emplace_back();
            Batch& fresh = batches_[batchCount_++];
            fresh.kind = kind;
            fresh.texture = texture;
            fresh.extent = e;
            fresh.items.clear();
            fresh.items.push_back(i);
        } else {
            Batch& batch = batches_[join];
            // A batch begun by items that sample nothing takes the first real texture to join, and
            // from then on refuses items with a different one.
            if (!batch.texture) batch.texture = texture;
            batch.extent.Add(e);
            batch.items.push_back(i);
        }
    }
}

}  // namespace kolvant
