// Small keyframed property animations on an object and its children, started by named
// triggers. Clips change position (offset from the rest pose), rotation (offset, degrees),
// scale and the alpha of a sprite renderer or text; events call back at given times.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace kolvant {

enum class AnimatedProperty { PositionX, PositionY, RotationZ, ScaleX, ScaleY, Scale, Alpha };

struct Keyframe {
    float time;
    float value;
};

struct AnimationTrack {
    std::string path;  // child name path from the animator's object ("" for itself)
    AnimatedProperty property;
    std::vector<Keyframe> keys;  // by time; values are eased smoothly between keys
    float Evaluate(float t) const;
};

struct AnimationEvent {
    float time;
    std::function<void()> callback;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

class Animator : public Behaviour {
public:
    float speed = 1;
    /// Unscaled: the animation keeps its pace during slow motion.
    bool unscaledTime = false;

    /// The first state added is the default one; a non-looping state returns to the default
    /// when it ends.
    void AddState(AnimationClip clip);
    /// Firing `trigger` plays `state` from its start.
    void AddTrigger(const std::string& trigger, const std::string& state);
    /// Unknown triggers are ignored (logged once per name).
    void SetTrigger(const std::string& trigger);
    void ResetTrigger(const std::string& trigger);
    void Play(const std::string& state);
    const std::string& currentState() const;
    float normalizedTime() const;
    bool HasState(const std::string& state) const;

    /// Advances the animation (Update calls this every frame).
    void Advance(float dt);

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Rest {
        std::string path;
        Vector3 position, euler, scale;
        float alpha;
    };
    void Apply();
    /// Records the pose of every animated object not recorded yet.
    void CaptureRest();
    std::vector<AnimationClip> states_;
    std::vector<std::pair<std::string, std::string>> triggers_;
    std::vector<std::string> pending_;
    std::vector<std::string> warned_;
    std::vector<Rest> rest_;
    int current_ = -1;
    bool awake_ = false;
    float time_ = 0;
};

}  // namespace kolvant
