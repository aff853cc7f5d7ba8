// A declarative way to build UI trees, so scene code reads as the tree it makes:
//
//   ui::Canvas("Menu").Children({
//       ui::Panel("Settings").Size(900, 1200).Children({
//           ui::Label("Music", 44),
//           ui::Slider(0, 1, 0.4f).Bind(musicSlider).OnValueChanged(...),
//           ui::Button("Close").OnClick([] { ... }),
//       }),
//   }).Build();
//
// Every node is an object with a RectTransform; the control nodes make the parts a control
// needs (track, fill and handle of a slider; caret of a field) and wire them.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace kolvant {

class Button;
class Slider;
class Toggle;
class InputField;
class ScrollRect;

namespace ui {

/// The look every screen shares.
struct Theme {
    static constexpr Color panel = Color::FromBytes(0x16, 0x1D, 0x2E, 235);
    static constexpr Color accent = Color::FromBytes(0x56, 0xB4, 0xE9);
    static constexpr Color accentColorMode = Color::FromBytes(0xF5, 0xA6, 0x23);
    static constexpr Color text = Color::White();
    static constexpr Color textDim = Color::FromBytes(0x9A, 0xA4, 0xBF);
    static constexpr Color track = Color::FromBytes(0x2A, 0x33, 0x4A);
    static constexpr float panelRadius = 36;
    static constexpr float buttonHeight = 150;
    static constexpr float buttonRadius = 28;
    static constexpr float titleSize = 96;
    static constexpr float buttonTextSize = 60;
    static constexpr float labelSize = 44;
};

class Node {
public:
    using Step = std::function<void(GameObject&)>;

    explicit Node(std::string name);

    // Rectangle.
    Node& Anchors(Vector2 min, Vector2 max);
    Node& Anchor(Vector2 at) { return Anchors(at, at); }
    Node& Pivot(Vector2 pivot);
    Node& Pos(float x, float y);
    Node& Size(float width, float height);
    /// Fills the parent, less `inset` on every side.
    Node& Stretch(float inset = 0);
    Node& Scale(float s);
    Node& Rotation(float degrees);
    Node& Active(bool active);
    /// Size hints for a parent's layout group.
    Node& Preferred(float width, float height);

    /// Adds a component of type T and lets `configure` set it up.
    template <class T>
    Node& With(std::function<void(T&)> configure = {}) {
        steps_.push_back([configure](GameObject& o) {
            T* t = o.GetComponent<T>();
            if (!t) t = &o.AddComponent<T>();
            if (configure) configure(*t);
        });
        return *this;
    }
    /// Runs `f` on the built object once its children exist.
    Node& Then(Step f) {
        after_.push_back(std::move(f));
        return *this;
    }
    /// Stores this node's component of type T once built.
    template <class T>
    Node& Bind(Ref<T>& out) {
        Ref<T>* p = &out;
        return Then([p](GameObject& o) { *p = o.GetComponent<T>(); });
    }
    template <class T>
    Node& Bind(T*& out) {
        T** p = &out;
        return Then([p](GameObject& o) { *p = o.GetComponent<T>(); });
    }
    Node& BindObject(GameObject*& out) {
        GameObject** p = &out;
        return Then([p](GameObject& o) { *p = &o; });
    }

    Node& Children(std::initializer_list<Node> children);
    Node& Child(Node child);

    // Shortcuts for the controls these nodes make.
    Node& OnClick(std::function<void()> f);
    Node& OnValueChanged(std::function<void(float)> f);
    Node& OnToggle(std::function<void(bool)> f);
    Node& OnTextChanged(std::function<void(const std::string&)> f);
    Node& OnScroll(std::function<void(Vector2)> f);
    Node& Interactable(bool value);
    Node& Color(const kolvant::Color& c);

    /// Builds the tree under `parent` (the active scene's root when null) and returns its root.
    /// Awake runs once the whole tree is built.
    GameObject& Build(Transform* parent = nullptr) const;

private:
    GameObject& BuildInto(Transform* parent) const;

    std::string name_;
    std::vector<Step> steps_;
    std::vector<Node> children_;
    std::vector<Step> after_;
};

/// A screen-space canvas at the 1080 × 2340 reference.
Node Canvas(std::string name = "Canvas");
/// A rounded panel in the shared panel colour.
Node Panel(std::string name, kolvant::Color color = Theme::panel,
           float radius = Theme::panelRadius);
/// An object with only a rectangle (a group or a container).
Node Empty(std::string name);
Node Image(std::string name, kolvant::Color color = kolvant::Color::White(), float radius = 0);
/// A canvas text (DejaVu Sans Bold); it takes no pointer.
Node Label(std::string text, float fontSize = Theme::labelSize, kolvant::Color color = Theme::text);
/// A rounded button with a child label.
Node Button(std::string label, kolvant::Color color = Theme::accent);
Node Slider(float min, float max, float value, bool wholeNumbers = false);
Node Toggle(bool isOn);
Node InputField(std::string placeholder, int characterLimit = 0);
/// A vertical scroll view whose content is a vertical list that grows with its rows.
Node ScrollView(std::string name, float spacing = 0);
Node VerticalList(std::string name, float spacing = 0, RectOffset padding = {});
Node Grid(std::string name, Vector2 cellSize, Vector2 spacing = {0, 0}, int columns = 0);
/// Clips what is inside it to its rectangle.
Node Mask(std::string name);

/// The ScrollView's content object, where rows go.
GameObject* ScrollContent(GameObject& scrollView);

}  // namespace ui
}  // namespace kolvant
