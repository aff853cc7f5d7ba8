// The world's draw list without a GPU: sort order, batches and the lights handed on.
#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/light_2d.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "support/engine_fixture.h"

namespace kolvant {
namespace {

class DrawListTest : public testing::EngineTest {
protected:
    SpriteRenderer& Add(int order, ShaderKind kind, float x, TexturePtr texture = nullptr) {
        auto& o = GameObject::Create("sprite");
        o.transform().SetPosition({x, 0, 0});
        auto& s = o.AddComponent<SpriteRenderer>();
        s.sprite = texture ? Sprite::FromTexture(texture) : Sprite::Shape(SpriteShape::Square);
        s.SetSharedMaterial(Material::Default(kind));
        s.sortingOrder = order;
        return s;
    }
    static TexturePtr Texture() { return std::make_shared<Texture2D>(4, 4); }
    // The sorting orders of each batch's items, batch by batch.
    std::vector<std::vector<int>> Batches() {
        list.Build(RenderRegistry::Get(), lights);
        std::vector<std::vector<int>> out;
        for (size_t b = 0; b < list.batchCount(); ++b) {
            out.emplace_back();
            for (uint32_t i : list.batch(b).items) out.back().push_back(list.items()[i].order);
        }
        return out;
    }
    // A kind with a program of its own.
    static ShaderKind OwnProgramKind() {
        MaterialKind k;
        k.name = "Test own program";
        k.shaderBody = "    return v_color;\n";
        return MaterialKinds::Register(k);
    }
    DrawList list;
    LightSet lights;
};

// Kinds that alternate in sort order draw once each where nothing drawn between meets them;
// where they overlap, the order holds.
TEST_F(DrawListTest, EachMaterialKindInViewDrawsOnce) {
    const ShaderKind kinds[] = {ShaderKind::Sprite, ShaderKind::Particle, OwnProgramKind()};
    for (int i = 0; i < 9; ++i) Add(i, kinds[i % 3], 2.0f * static_cast<float>(i));
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}}));
    Add(9, ShaderKind::Sprite, 8);  // on the particle-kind sprite of order 4
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {9}}));
}

// Kinds drawn by one program batch together even where they overlap, in their order; a kind
// of another program between them still parts them where it meets them.
TEST_F(DrawListTest, KindsSharingAProgramDrawInOneBatch) {
    ASSERT_EQ(MaterialKinds::ProgramOf(ShaderKind::Trail), ShaderKind::Particle);
    Add(0, ShaderKind::Particle, 0);
    Add(1, ShaderKind::Trail, 0);
    Add(2, ShaderKind::Particle, 0);
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(list.batch(0).kind, ShaderKind::Particle);
    Add(3, ShaderKind::Sprite, 0);
    Add(4, ShaderKind::Trail, 0);
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{0, 1, 2}, {3}, {4}}));
}

// A particle system parts batches only where a particle is, not across the whole box its
// particles span.
TEST_F(DrawListTest, ParticlesPartBatchesOnlyWhereTheyAre) {
    struct Case {
        const char* name;
        float particleX;  // particles stand at ±particleX, the sprites at 0
        std::vector<std::vector<int>> batches;
    };
    for (const Case& c : {Case{"beside the sprites", 3, {{0, 2}, {1}}},
                          Case{"on the sprites", 0, {{0}, {1}, {2}}}}) {
        SCOPED_TRACE(c.name);
        auto& a = Add(0, ShaderKind::Sprite, 0);
        auto& o = GameObject::Create("sparks");
        auto& sparks = o.AddComponent<ParticleSystem>();
        sparks.sortingOrder = 1;
        sparks.main.startSpeed = 0;
        sparks.emission.enabled = false;
        for (float x : {-c.particleX, c.particleX}) {
            o.transform().SetPosition({x, 0, 0});
            sparks.Emit(1);
        }
        auto& b = Add(2, ShaderKind::Sprite, 0);
        EXPECT_EQ(Batches(), c.batches);
        for (Renderer* r : {static_cast<Renderer*>(&a), static_cast<Renderer*>(&sparks),
                            static_cast<Renderer*>(&b)})
            r->SetEnabled(false);
    }
}

TEST_F(DrawListTest, TexturesPartBatchesOnlyWhereTheyOverlap) {
    const TexturePtr a = Texture(), b = Texture();
    struct Case {
        const char* name;
        float farX;  // where the second texture's sprites stand
        std::vector<std::vector<int>> batches;
    };
    for (const Case& c : {Case{"apart: each texture draws once", 20, {{0, 2}, {1, 3}}},
                          Case{"overlapping: the order holds", 0, {{0}, {1}, {2}, {3}}}}) {
        SCOPED_TRACE(c.name);
        std::vector<SpriteRenderer*> made;
        made.push_back(&Add(0, ShaderKind::Sprite, 0, a));
        made.push_back(&Add(1, ShaderKind::Sprite, c.farX, b));
        made.push_back(&Add(2, ShaderKind::Sprite, 0, a));
        made.push_back(&Add(3, ShaderKind::Sprite, c.farX, b));
        EXPECT_EQ(Batches(), c.batches);
        for (SpriteRenderer* s : made) s->SetEnabled(false);
    }
}

// A shape samples nothing, so it joins a batch of its kind whatever that batch samples.
TEST_F(DrawListTest, ShapesJoinTexturedBatchesOfTheirKind) {
    Add(0, ShaderKind::Sprite, 0, Texture());
    Add(1, ShaderKind::Sprite, 0);
    Add(2, ShaderKind::Sprite, 0, Texture());
    Add(3, ShaderKind::Sprite, 0);
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{0, 1}, {2, 3}}));
}

TEST_F(DrawListTest, DisabledAndEmptyRenderersDrawNothing) {
    Add(0, ShaderKind::Sprite, 0).SetEnabled(false);
    Add(1, ShaderKind::Sprite, 0).transform().SetLocalScale({0, 1, 1});
    Add(2, ShaderKind::Sprite, 0);
    EXPECT_EQ(Batches(), (std::vector<std::vector<int>>{{2}}));
}

TEST_F(DrawListTest, LightsAddUpToTheAmbientAndPointLightsAreCapped) {
    lights.Gather(RenderRegistry::Get());
    EXPECT_EQ(lights.count, -1);  // no light: lit materials draw as unlit ones
    auto& global = GameObject::Create("global").AddComponent<Light2D>();
    global.lightType = Light2D::LightType::Global;
    global.color = Color(1, 0.5f, 0);
    global.intensity = 0.5f;
    lights.Gather(RenderRegistry::Get());
    EXPECT_EQ(lights.count, 0);
    EXPECT_FLOAT_EQ(lights.ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(lights.ambient[1], 0.25f);
    for (int i = 0; i < shader_source::kMaxPointLights + 2; ++i) {
        auto& o = GameObject::Create("point");
        o.transform().SetPosition({static_cast<float>(i), 2, 0});
        o.AddComponent<Light2D>().pointLightOuterRadius = 3;
    }
    lights.Gather(RenderRegistry::Get());
    EXPECT_EQ(lights.count, shader_source::kMaxPointLights);
    EXPECT_EQ(lights.pointLights.size(), static_cast<size_t>(shader_source::kMaxPointLights));
    EXPECT_FLOAT_EQ(lights.position[4], 1);  // the second light's x
    EXPECT_FLOAT_EQ(lights.position[2], 3);  // its reach
    global.SetEnabled(false);
    lights.Gather(RenderRegistry::Get());
    EXPECT_FLOAT_EQ(lights.ambient[0], 0.55f);  // point lights alone: a dim ambient
}

}  // namespace
}  // namespace kolvant
