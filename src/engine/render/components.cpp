// Registration of drawable components, renderers' materials, the camera and lights.
#include <atomic>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light_2d.h"
#include "engine/render/post_processing.h"
#include "engine/render/render_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"

namespace kolvant {

namespace {
// Shared by all renderers and only ever counts up, so a later enable gets a higher serial: the
// first gets 1, the next 2.
std::atomic<uint64_t> enableCounter{1};
int screenW = 540;
int screenH = 1170;
}  // namespace

RenderRegistry& RenderRegistry::Get() {
    // Built on first use, so components can register whatever the order of static initialisation.
    static RenderRegistry r;
    return r;
}

// --- Renderer ------------------------------------------------------------------------------

Renderer::Renderer(ShaderKind defaultKind) : sharedMaterial_(Material::Default(defaultKind)) {}

void Renderer::SetSharedMaterial(MaterialPtr m) {
    // Null is ignored, which keeps sharedMaterial_ usable for the unchecked reads in GetFloat and
    // GetColor.
    if (!m) return;
    sharedMaterial_ = std::move(m);
    // The new material may be in use elsewhere, so the next material() call must clone it again.
    ownsMaterial_ = false;
}

// Clones on the first call, so changes made through the reference stay with this renderer. Later
// calls return the same clone until SetSharedMaterial replaces it; code that only reads can avoid
// the copy by not calling this.
Material& Renderer::material() {
    if (!ownsMaterial_) {
        sharedMaterial_ = sharedMaterial_->Clone();
        ownsMaterial_ = true;
    }
    return *sharedMaterial_;
}

float Renderer::GetFloat(int id) const {
    // A value in the renderer's own block wins over the material's, so one renderer can differ
    // without a clone.
    return block_.HasProperty(id) ? block_.GetFloat(id) : sharedMaterial_->GetFloat(id);
}

Color Renderer::GetColor(int id) const {
    return block_.HasProperty(id) ? block_.GetColor(id) : sharedMaterial_->GetColor(id);
}

void Renderer::MarkEnabled() {
    enableSerial_ = enableCounter++;
}

// --- SpriteRenderer ------------------------------------------------------------------------

Vector2 SpriteRenderer::LocalSize() const {
    // Sliced sprites take the size set on the renderer. Otherwise a texture decides: 128 pixels at
    // 64 pixels per unit are 2 units. Without a sprite or texture, or with another shape, it is a
    // unit square.
    if (drawMode == SpriteDrawMode::Sliced) return size;
    if (sprite && sprite->shape == SpriteShape::Texture && sprite->texture)
        return {static_cast<float>(sprite->texture->width()) / sprite->pixelsPerUnit,
                static_cast<float>(sprite->texture->height()) / sprite->pixelsPerUnit};
    return {1, 1};
}

Vector2 SpriteRenderer::BoundsCenter() const {
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

Vector2 SpriteRenderer::BoundsSize() const {
    const Vector3 s = transform().lossyScale();
    const Vector2 l = LocalSize();
    // A negative scale mirrors the sprite but must not give a negative size: 2 units wide at scale
    // -3 is 6.
    return {std::fabs(l.x * s.x), std::fabs(l.y * s.y)};
}

void SpriteRenderer::OnEnable() {
    // Each enable takes a new serial, so a sprite switched off and on again counts as newer than
    // those enabled before it.
    MarkEnabled();
    RenderRegistry::Add(RenderRegistry::Get().sprites, this);
}
void SpriteRenderer::OnDisable() {
    // The registry holds plain pointers, so a component has to leave its list before it is
    // destroyed.
    RenderRegistry::Remove(RenderRegistry::Get().sprites, this);
}

// --- Text ----------------------------------------------------------------------------------

void Text::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().texts, this);
}
void Text::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().texts, this);
}

// --- Camera --------------------------------------------------------------------------------

void Camera::SetScreenSize(int width, int height) {
    // At least 1 pixel each way, as when a window is minimised to 0, because aspect() and
    // ScreenToWorldPoint divide by these.
    screenW = width > 0 ? width : 1;
    screenH = height > 0 ? height : 1;
}
int Camera::screenWidth() {
    return screenW;
}
int Camera::screenHeight() {
    return screenH;
}
float Camera::aspect() const {
    return static_cast<float>(screenW) / static_cast<float>(screenH);
}

Camera* Camera::main() {
    // The list holds enabled cameras only, through OnEnable and OnDisable, and tags are compared
    // on each call, so a changed tag counts at once.
    auto& cams = RenderRegistry::Get().cameras;
    for (Camera* c : cams)
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return cams.empty() ? nullptr : cams.front();
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 c = transform().position();
    const float halfH = orthographicSize, halfW = orthographicSize * aspect();
    // Offsets from the camera are divided by the full view size, and 0.5 moves the centre to the
    // middle. With size 12 and the camera at y 0, world y 6 gives 6 / 24 + 0.5 = 0.75.
    return {(world.x - c.x) / (2 * halfW) + 0.5f, (world.y - c.y) / (2 * halfH) + 0.5f,
            world.z - c.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    const Vector3 c = transform().position();
    const float halfH = orthographicSize, halfW = orthographicSize * aspect();
    // The exact inverse of WorldToViewportPoint: 0.75 gives 0.25 * 24 = 6 again. Both must change
    // together, as the screen conversions build on them.
    return {c.x + (v.x - 0.5f) * 2 * halfW, c.y + (v.y - 0.5f) * 2 * halfH, c.z + v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(screenW), v.y * static_cast<float>(screenH), v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const {
    return ViewportToWorldPoint(
        {s.x / static_cast<float>(screenW), s.y / static_cast<float>(screenH), s.z});
}

void Camera::ViewProjection(float m[16]) const {
    const Vector3 c = transform().position();
    // The floor keeps the divisions below finite when the size is zero or negative.
    const float halfH = orthographicSize > 1e-4f ? orthographicSize : 1e-4f;
    const float halfW = halfH * aspect();
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[0] = 1.0f / halfW;
    m[5] = 1.0f / halfH;
    m[10] = 1;
    // Depth passes through unscaled and without the camera's z.
    m[12] = -c.x / halfW;
    // In column-major order 12 and 13 hold the translation, already scaled to clip space: the
    // camera's own position lands on 0 and the view's edges on -1 and 1.
    m[13] = -c.y / halfH;
    m[15] = 1;
}

void Camera::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().cameras, this);
}
void Camera::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().cameras, this);
}

// --- Lights and volumes --------------------------------------------------------------------

void Light2D::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().lights, this);
}
void Light2D::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().lights, this);
}
void ShadowCaster2D::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().shadowCasters, this);
}
void ShadowCaster2D::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().shadowCasters, this);
}

void Volume::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().volumes, this);
}
void Volume::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().volumes, this);
}

std::shared_ptr<VolumeProfile> VolumeProfile::CreateDefault() {
    // Each call builds a new profile, so changing one leaves the others alone.
    auto p = std::make_shared<VolumeProfile>();
    p->Add<Vignette>();
    p->Add<ChromaticAberration>();
    p->Add<ColorAdjustments>();
    p->Add<LensDistortion>();
    p->Add<Bloom>();
    return p;
}

}  // namespace kolvant
