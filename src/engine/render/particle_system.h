// Particles simulated on the CPU in game time and drawn as soft round sprites, batched.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/sprite_renderer.h"

namespace kolvant {

/// A value fixed or picked at random between two bounds for each particle.
struct MinMax {
    float min = 0, max = 0;
    MinMax() = default;
    MinMax(float v) : min(v), max(v) {}
    MinMax(float lo, float hi) : min(lo), max(hi) {}
};

class ParticleSystem : public Renderer {
public:
    ParticleSystem() : Renderer(ShaderKind::Particle) {}

    struct MainModule {
        float duration = 5;
        bool loop = true;
        Color startColor = Color::White();
        MinMax startSize{0.2f};
        MinMax startLifetime{1.0f};
        MinMax startSpeed{2.0f};
        float gravityModifier = 0;
        int maxParticles = 1000;
        bool playOnAwake = true;
        /// World: particles stay where they were emitted; Local: they move with the object.
        bool worldSpace = true;
    };
    struct Burst {
        float time = 0;
        int count = 10;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;
        std::vector<Burst> bursts;
    };
    struct ShapeModule {
        /// Directions within `angle` degrees of the object's up; 180 sprays all around.
        float angle = 25;
        /// Particles start anywhere inside this radius around the object.
        float radius = 0;
    };
    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    /// Particles shrink and fade towards the end of their life.
    bool fadeOut = true;
    bool shrink = true;

    void Play();
    void Stop(bool clear = false);
    void Clear() {
        particles_.clear();
        looks_.clear();
    }
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && !stopped_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// Advances the system by `dt` seconds (the engine calls this every frame).
    void Simulate(float dt);
    /// Without a seed given, the first draw seeds from the path of names down to the object.
    void SetRandomSeed(uint32_t seed) {
        rng_ = seed ? seed : 1;
        seeded_ = true;
    }

    /// What each step moves; how a particle looks is kept apart in `looks()`, so the step
    /// streams through 32 bytes a particle instead of 52.
    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
    };
    struct Look {
        Color color;
        float size;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    /// One for each of `particles()`, in the same order.
    const std::vector<Look>& looks() const { return looks_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    float Random01();
    uint32_t SeedFromPath() const;
    float Pick(const MinMax& m) { return m.min + (m.max - m.min) * Random01(); }
    void ReserveRoom();
    std::vector<Particle> particles_;
    std::vector<Look> looks_;
    bool playing_ = false;
    bool stopped_ = false;
    float playTime_ = 0;
    float emitAccumulator_ = 0;
    size_t nextBurst_ = 0;
    uint32_t rng_ = 0x9E3779B9u;
    bool seeded_ = false;
};

}  // namespace kolvant
