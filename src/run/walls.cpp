#include "run/walls.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace kolvant {

void Walls::Awake() {
    mainCamera = Camera::main();
    spriteRenderer = GetComponent<SpriteRenderer>();
    PlaceWall();
}

void Walls::PlaceWall() {
    if (!mainCamera) return;
    const float h = 2.0f * mainCamera->orthographicSize;
    const float w = h * mainCamera->aspect();
    const float camY = mainCamera->transform().position().y;
    Vector2 position{0, 0};
    Vector2 size{1, 1};
    switch (type) {
        case WallType::Top: position = {0, h / 2}; size = {w, 1}; break;
        case WallType::Left: position = {-w / 2 - SpriteConst, camY}; size = {1, h}; break;
        case WallType::Right: position = {w / 2 + SpriteConst, camY}; size = {1, h}; break;
        // These two sprites lie on their side, so their length runs across the screen.
        case WallType::Bottom: position = {0, camY - h / 2 - 1}; size = {1, w + 5}; break;
        case WallType::LavaEdge: position = {0, camY - h / 2 - 1}; size = {w + 5, 2}; break;
        case WallType::Disable: position = {0, -h / 2 - 2.5f}; size = {w, 1}; break;
        case WallType::Animate: position = {0, animateTriggerPos}; size = {0.5f, w + 5}; break;
    }
    transform().SetPosition(Vector3(position.x, position.y, 0));
    if (spriteRenderer) spriteRenderer->size = size;
    // The collider covers what the sprite shows.
    if (auto* box = GetComponent<BoxCollider2D>()) box->SetSize(size);
}

}  // namespace kolvant
