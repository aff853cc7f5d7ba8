/*
 * Each enable starts a coroutine that waits, then destroys the whole object.
 */
#include "feedback/coins.h"

#include "engine/core/game_object.h"

namespace kolvant {

void Coins::OnEnable() {
    StartCoroutine(RemoveLater());
}

Routine Coins::RemoveLater() {
    co_await WaitForSeconds(5.0f);
    Object::Destroy(gameObject());
}

}  // namespace kolvant
