#include "run/gameplay.h"

#include "engine/core/game_object.h"
#include "engine/core/singleton.h"

namespace kolvant {

void Gameplay::Awake() { ClaimSingleton(instance_, this); }

void Gameplay::OnDestroy() {
    if (instance_ == this) instance_.reset();
}

void Gameplay::UpdatePostProcessState(bool value) {
    if (PostProcess) PostProcess->SetActive(value);
}

void Gameplay::CheckGameOver() { UpdatePostProcessState(false); }

}  // namespace kolvant
