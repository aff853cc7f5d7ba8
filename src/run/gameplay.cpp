#include "run/gameplay.h"

#include "engine/core/game_object.h"
#include "engine/core/singleton.h"
#include "run/platform.h"

namespace kolvant {

void Gameplay::Awake() { ClaimSingleton(instance_, this); }

void Gameplay::OnDestroy() {
    if (instance_ == this) instance_.reset();
}

void Gameplay::UpdatePostProcessState(bool value) {
    if (PostProcess) PostProcess->SetActive(value);
}

void Gameplay::CheckGameOver() { UpdatePostProcessState(false); }

void Gameplay::UpadatePlatformTriggers(bool trigger) {
    for (Platform* piece : GameObject::FindObjectsOfType<Platform>(true)) {
        if (piece->platformType == PlatformType::Damage || piece->platformType == PlatformType::Color)
            piece->UpdateTriggerState(trigger);
    }
}

}  // namespace kolvant
