// Sweeps the title's light back and forth, except during a run.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/shader.h"
#include "run/game_enums.h"

namespace kolvant {

class NameAnimate : public Behaviour {
public:
    float speed = 1.0f;
    /// The title's shared material; one of its own when the scene sets none.
    MaterialPtr material;

    /// The property the sweep drives, in radians.
    static constexpr const char* kLightAngle = "_LightAngle";

    PanelTypes state() const { return state_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    PanelTypes state_ = PanelTypes::Menu;
    EventHandle listener_ = 0;
    int angleId_ = 0;
};

/// Goes from 0 up to `length` and back down, over and over.
float PingPong(float t, float length);

}  // namespace kolvant
