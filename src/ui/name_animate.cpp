/*
 * Swings a light angle between 0 and a full turn and writes it to the material, holding it still
 * while the last announced panel is Game.
 */
#include "ui/name_animate.h"

#include <cmath>
#include <numbers>

#include "engine/core/time.h"
#include "ui/panel_manager.h"

namespace kolvant {

float PingPong(float t, float length) {
    if (length <= 0) return 0;
    // With length 4, t = 1 gives m = 1 and a result of 1; t = 5 gives m = 5 and a result of 3,
    // already on the way down.
    const float m = std::fmod(std::fabs(t), 2 * length);
    return length - std::fabs(m - length);
}

void NameAnimate::Awake() {
    // Listening from creation on, so a state applied before the first frame is not missed.
    listener_ = PanelManager::currentPanel.Add([this](PanelTypes p) { state_ = p; }, this);
    angleId_ = Shader::PropertyToID(kLightAngle);
}

void NameAnimate::Start() {
    if (!material) material = Material::Default(ShaderKind::Sprite)->Clone("Title");
}

void NameAnimate::OnDestroy() {
    PanelManager::currentPanel.Remove(listener_);
}

void NameAnimate::Update() {
    if (state_ == PanelTypes::Game || !material) return;
    material->SetFloat(angleId_, PingPong(Time::time() * speed, 2 * std::numbers::pi_v<float>));
}

}  // namespace kolvant
