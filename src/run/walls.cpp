#include "run/walls.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "run/play_column.h"

namespace kolvant {

void Walls::Awake() {
    mainCamera = Camera::main();
    spriteRenderer = GetComponent<SpriteRenderer>();
    PlaceWall();
}

Walls::Placement Walls::Layout() const {
    const float h = 2.0f * mainCamera->orthographicSize;
    // Lines across the screen span the whole view, so pieces waiting out of sight still meet
    // them; the side walls close the play column, which is narrower on a wide window.
    const float w = 2.0f * PlayColumn::ViewHalfWidth(*mainCamera);
    const float column = 2.0f * PlayColumn::HalfWidth(*mainCamera);
    const float camY = mainCamera->transform().position().y;
    switch (type) {
        case WallType::Top:
            return {{0, h / 2}, {w, 1}};
        case WallType::Left:
            return {{-column / 2 - SpriteConst, camY}, {1, h}};
        case WallType::Right:
            return {{column / 2 + SpriteConst, camY}, {1, h}};
        // These two sprites lie on their side, so their length runs across the screen.
        case WallType::Bottom:
            return {{0, camY - h / 2 - 1}, {1, w + 5}};
        case WallType::LavaEdge:
            return {{0, camY - h / 2 - 1}, {w + 5, 2}};
        case WallType::Disable:
            return {{0, -h / 2 - 2.5f}, {w, 1}};
        case WallType::Animate:
            return {{0, animateTriggerPos}, {0.5f, w + 5}};
    }
    return {{0, 0}, {1, 1}};
}

void Walls::ApplySize(Vector2 size) {
    if (spriteRenderer) spriteRenderer->size = size;
    // The collider covers what the sprite shows.
    if (auto* box = GetComponent<BoxCollider2D>()) box->SetSize(size);
}

void Walls::PlaceWall() {
    if (!mainCamera) return;
    fittedAspect_ = mainCamera->aspect();
    const Placement p = Layout();
    transform().SetPosition(Vector3(p.position.x, p.position.y, 0));
    localShiftX_ = transform().localPosition().x - p.position.x;
    ApplySize(p.size);
}

void Walls::Update() {
    if (mainCamera && mainCamera->aspect() != fittedAspect_) FitWidth();
}

void Walls::FitWidth() {
    if (!mainCamera) return;
    fittedAspect_ = mainCamera->aspect();
    const Placement p = Layout();
    // Along the parent camera, which may be shaking sideways just now.
    Vector3 at = transform().localPosition();
    at.x = p.position.x + localShiftX_;
    transform().SetLocalPosition(at);
    if (type == WallType::Left || type == WallType::Right) {
        KeepPlayerInside();
        return;
    }
    // Only the length across the screen changes: the lava keeps the height it has risen to.
    Vector2 size = spriteRenderer ? spriteRenderer->size : Vector2{1, 1};
    if (!spriteRenderer)
        if (auto* box = GetComponent<BoxCollider2D>()) size = box->size();
    const bool onItsSide = type == WallType::Bottom || type == WallType::Animate;
    (onItsSide ? size.y : size.x) = onItsSide ? p.size.y : p.size.x;
    ApplySize(size);
}

void Walls::KeepPlayerInside() {
    // A column that narrowed under the brick would leave it outside, beyond the wall's reach.
    GameObject* player = GameObject::FindWithTag("Player");
    if (!player) return;
    const auto* box = player->GetComponent<BoxCollider2D>();
    const float half = (box ? box->size().x * 0.5f : 0.5f) + 0.01f;
    const float face =
        transform().position().x + (type == WallType::Left ? SpriteConst : -SpriteConst);
    Transform& t = player->transform();
    Vector3 at = t.position();
    const float inside =
        type == WallType::Left ? std::max(at.x, face + half) : std::min(at.x, face - half);
    if (inside == at.x) return;
    at.x = inside;
    t.SetPosition(at);
}

}  // namespace kolvant
