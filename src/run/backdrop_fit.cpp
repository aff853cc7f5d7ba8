#include "run/backdrop_fit.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "run/play_column.h"

namespace kolvant {

namespace {
int TextureStId() {
    static const int id = Shader::PropertyToID("_MainTex_ST");
    return id;
}

// Places a unit square under the camera over [left, right] of the view's full height.
void Span(Transform& t, float left, float right, float halfHeight) {
    const Vector3 at = t.localPosition();
    t.SetLocalPosition(Vector3((left + right) * 0.5f, 0, at.z));
    t.SetLocalScale(Vector3(right - left, 2 * halfHeight, 1));
}
}  // namespace

void BackdropFit::Awake() {
    if (!backdrop) backdrop = GetComponent<SpriteRenderer>();
    if (!view) view = Camera::main();
}

void BackdropFit::LateUpdate() {
    Fit();
}

void BackdropFit::Cover(SpriteRenderer& part, float left, float right, float halfHeight,
                        Vector4 st) {
    Span(part.transform(), left, right, halfHeight);
    part.GetPropertyBlock(block_);
    block_.SetVector(TextureStId(), st);
    part.SetPropertyBlock(block_);
}

void BackdropFit::Fit() {
    if (!view || !backdrop) return;
    const float halfWidth = PlayColumn::ViewHalfWidth(*view) + margin * 0.5f;
    const float halfHeight = view->orthographicSize + margin * 0.5f;
    const float column = PlayColumn::HalfWidth(*view);
    const MaterialPtr& material = backdrop->sharedMaterial();
    if (!material || tileSize.x <= 0 || tileSize.y <= 0) return;

    // The texture repeats instead of stretching, so stars keep their size and spacing on any
    // window; the view's centre keeps the texture point it had with one copy.
    // Read by id: the parallax scrolls the texture every frame, so this runs every frame.
    const Vector4 own = material->HasProperty(TextureStId()) ? material->GetVector(TextureStId())
                                                             : Vector4(1, 1, 0, 0);
    const Vector2 scale{own.x, own.y};
    const Vector2 offset{own.z, own.w};
    const Vector2 tiled{scale.x * 2 * halfWidth / tileSize.x,
                        scale.y * 2 * halfHeight / tileSize.y};
    const Vector2 start = offset + (scale - tiled) * 0.5f;
    Cover(*backdrop, -halfWidth, halfWidth, halfHeight, {tiled.x, tiled.y, start.x, start.y});

    // The sides repeat the backdrop's own texture points, so the stars run on under them.
    const bool sides = halfWidth - margin * 0.5f > column + 1e-3f;
    auto side = [&](const Ref<SpriteRenderer>& curtain, float left, float right) {
        if (!curtain) return;
        curtain->gameObject().SetActive(sides);
        if (!sides) return;
        if (curtain->sharedMaterial() != material) curtain->SetSharedMaterial(material);
        const float u = (left + halfWidth) / (2 * halfWidth);
        const float w = (right - left) / (2 * halfWidth);
        Cover(*curtain, left, right, halfHeight,
              {tiled.x * w, tiled.y, start.x + tiled.x * u, start.y});
    };
    side(leftCurtain, -halfWidth, -column);
    side(rightCurtain, column, halfWidth);
    auto edge = [&](const Ref<SpriteRenderer>& line, float x) {
        if (!line) return;
        line->gameObject().SetActive(sides);
        if (sides) Span(line->transform(), x - edgeWidth * 0.5f, x + edgeWidth * 0.5f, halfHeight);
    };
    edge(leftEdge, -column);
    edge(rightEdge, column);
}

}  // namespace kolvant
