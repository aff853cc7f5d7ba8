// The UI tree builder and its control nodes.
#include "engine/ui/ui_builder.h"

#include "engine/core/engine.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_graphic.h"
#include "engine/ui/toggle.h"

namespace kolvant::ui {

namespace {

// Records a UI tree as lists of steps and replays them onto new objects. Chained calls append to a
// Node, and nothing touches the scene until Build runs. For a node, the first list runs, then its
// children are built, then the second list runs, so event hookups and bindings find the components
// and children in place. The control factories take the same route: their steps make the inner
// parts and give the control pointers to them. A variable passed to Bind has to outlive the build.
RectTransform& Rt(GameObject& o) {
    return RectTransform::Ensure(o);
}

GameObject& MakeChild(GameObject& parent, const std::string& name) {
    GameObject& o = GameObject::Create(name, &parent.transform());
    Rt(o);
    return o;
}

kolvant::Image& AddImage(GameObject& o, kolvant::Color color, float radius) {
    auto& img = o.AddComponent<kolvant::Image>();
    img.color = color;
    img.cornerRadius = radius;
    return img;
}

Text& AddText(GameObject& o, const std::string& s, float size, kolvant::Color color) {
    auto& g = o.AddComponent<TextGraphic>();
    Text& t = g.text();
    t.text = s;
    t.fontSize = size;
    t.fontStyle = FontStyle::Bold;
    t.color = color;
    return t;
}

}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node& Node::Anchors(Vector2 mn, Vector2 mx) {
    steps_.push_back([mn, mx](GameObject& o) { Rt(o).SetAnchors(mn, mx); });
    return *this;
}
Node& Node::Pivot(Vector2 p) {
    steps_.push_back([p](GameObject& o) { Rt(o).SetPivot(p); });
    return *this;
}
Node& Node::Pos(float x, float y) {
    steps_.push_back([x, y](GameObject& o) { Rt(o).SetAnchoredPosition({x, y}); });
    return *this;
}
Node& Node::Size(float w, float h) {
    steps_.push_back([w, h](GameObject& o) { Rt(o).SetSizeDelta({w, h}); });
    return *this;
}
Node& Node::Stretch(float inset) {
    steps_.push_back([inset](GameObject& o) {
        RectTransform& r = Rt(o);
        r.SetAnchors({0, 0}, {1, 1});
        // With the anchors on the parent's corners, this delta is added to the parent's size. An
        // inset of 20 in a 900 by 1200 parent gives -40 on both axes, so 860 by 1160.
        r.SetSizeDelta({-2 * inset, -2 * inset});
        r.SetAnchoredPosition({0, 0});
    });
    return *this;
}
Node& Node::Scale(float s) {
    steps_.push_back([s](GameObject& o) { o.transform().SetLocalScale({s, s, s}); });
    return *this;
}
Node& Node::Rotation(float degrees) {
    steps_.push_back([degrees](GameObject& o) {
        o.transform().SetLocalEulerAngles({0, 0, degrees});
    });
    return *this;
}
Node& Node::Active(bool active) {
    // Queued with the late steps, so the components and children are built before the object is
    // switched off.
    after_.push_back([active](GameObject& o) { o.SetActive(active); });
    return *this;
}
Node& Node::Preferred(float w, float h) {
    return With<LayoutElement>([w, h](LayoutElement& e) {
        e.preferredWidth = w;
        e.preferredHeight = h;
    });
}

Node& Node::Children(std::initializer_list<Node> children) {
    // Elements of an initializer list are const, so a nested Node is copied here with its whole
    // subtree; Child moves its argument instead.
    for (const Node& c : children) children_.push_back(c);
    return *this;
}
Node& Node::Child(Node child) {
    children_.push_back(std::move(child));
    return *this;
}

// The button is looked up at build time, after the steps that add it. On a node without a Button
// the call has no effect and gives no error; the other event shortcuts work the same way.
Node& Node::OnClick(std::function<void()> f) {
    return Then([f](GameObject& o) {
        if (auto* b = o.GetComponent<kolvant::Button>()) b->onClick.Add([f] { f(); });
    });
}
Node& Node::OnValueChanged(std::function<void(float)> f) {
    return Then([f](GameObject& o) {
        if (auto* s = o.GetComponent<kolvant::Slider>()) s->onValueChanged.Add(f);
    });
}
Node& Node::OnToggle(std::function<void(bool)> f) {
    return Then([f](GameObject& o) {
        if (auto* t = o.GetComponent<kolvant::Toggle>()) t->onValueChanged.Add(f);
    });
}
Node& Node::OnTextChanged(std::function<void(const std::string&)> f) {
    return Then([f](GameObject& o) {
        if (auto* i = o.GetComponent<kolvant::InputField>()) i->onValueChanged.Add(f);
    });
}
Node& Node::OnScroll(std::function<void(Vector2)> f) {
    return Then([f](GameObject& o) {
        if (auto* s = o.GetComponent<ScrollRect>()) s->onValueChanged.Add(f);
    });
}
Node& Node::Interactable(bool value) {
    return Then([value](GameObject& o) {
        if (auto* s = o.GetComponent<Selectable>()) s->SetInteractable(value);
    });
}
// Runs after the factory's With steps, so it replaces the colour they chose. It reaches a Graphic
// on the node's own object: on a Button that is the background, not the label, and on a Slider or
// Toggle the clear hit area, not the track.
Node& Node::Color(const kolvant::Color& c) {
    return Then([c](GameObject& o) {
        if (auto* g = o.GetComponent<Graphic>()) g->color = c;
    });
}

GameObject& Node::BuildInto(Transform* parent) const {
    GameObject& o = GameObject::Create(name_, parent);
    Rt(o);
    for (const Step& s : steps_) s(o);
    // Parts made by the steps become children before these do, so they come earlier in the paint
    // order. Children given to a ScrollView land beside its Content object, not inside it.
    for (const Node& c : children_) c.BuildInto(&o.transform());
    for (const Step& s : after_) s(o);
    return o;
}

GameObject& Node::Build(Transform* parent) const {
    Ref<GameObject> root;
    {
        // One scope covers the whole tree, because the recursion goes through BuildInto and not
        // Build. The block closes before the return, so the held-back Awake calls run before the
        // caller gets the object.
        Engine::BuildScope scope;
        root = &BuildInto(parent);
    }
    return *root;
}

// Inside this namespace the bare name Canvas means this function, so the component type needs its
// kolvant:: prefix.
Node Canvas(std::string name) {
    return Node(std::move(name)).With<kolvant::Canvas>();
}

Node Empty(std::string name) {
    return Node(std::move(name));
}

Node Panel(std::string name, kolvant::Color color, float radius) {
    return Node(std::move(name)).With<kolvant::Image>([color, radius](kolvant::Image& i) {
        i.color = color;
        i.cornerRadius = radius;
    });
}

Node Image(std::string name, kolvant::Color color, float radius) {
    return Panel(std::move(name), color, radius);
}

Node Label(std::string text, float fontSize, kolvant::Color color) {
    Node n(text.empty() ? std::string("Label") : text);
    n.Size(600, fontSize * 1.4f);
    n.Then([text, fontSize, color](GameObject& o) {
        // A TextGraphic added through With is made earlier and kept as it is, so the text, size
        // and colour given here are then ignored. As this step is queued first, a later Then or
        // Bind on the label finds the graphic.
        if (!o.GetComponent<TextGraphic>()) AddText(o, text, fontSize, color);
    });
    return n;
}

Node Button(std::string label, kolvant::Color color) {
    Node n(label.empty() ? std::string("Button") : label);
    n.Size(600, Theme::buttonHeight);
    n.With<kolvant::Image>([color](kolvant::Image& i) {
        i.color = color;
        i.cornerRadius = Theme::buttonRadius;
    });
    n.With<kolvant::Button>([label](kolvant::Button& b) {
        GameObject& textObject = MakeChild(b.gameObject(), "Text");
        Rt(textObject).Stretch();
        AddText(textObject, label, Theme::buttonTextSize, Theme::text);
    });
    return n;
}

Node Slider(float min, float max, float value, bool wholeNumbers) {
    Node n("Slider");
    n.Size(700, 120);
    n.With<kolvant::Slider>([min, max, value, wholeNumbers](kolvant::Slider& s) {
        GameObject& o = s.gameObject();
        // A transparent hit area the height of a touch target, with a thin track inside it.
        AddImage(o, kolvant::Color::Clear(), 0);
        GameObject& track = MakeChild(o, "Background");
        Rt(track).SetAnchors({0, 0.5f}, {1, 0.5f});
        Rt(track).SetSizeDelta({0, 24});
        AddImage(track, Theme::track, 12);
        GameObject& fillArea = MakeChild(o, "Fill Area");
        Rt(fillArea).SetAnchors({0, 0.5f}, {1, 0.5f});
        Rt(fillArea).SetSizeDelta({0, 24});
        GameObject& fill = MakeChild(fillArea, "Fill");
        Rt(fill).SetAnchors({0, 0}, {0, 1});
        Rt(fill).SetSizeDelta({0, 0});
        AddImage(fill, Theme::accent, 12).raycastTarget = false;
        GameObject& handleArea = MakeChild(o, "Handle Slide Area");
        Rt(handleArea).Stretch();
        GameObject& handle = MakeChild(handleArea, "Handle");
        Rt(handle).SetAnchors({0, 0}, {0, 1});
        // At the default height of 120 the delta gives 120 - 48 = 72, equal to the width, and the
        // radius of 36 makes the knob a circle. Another slider height changes the knob's height
        // with it.
        Rt(handle).SetSizeDelta({72, -48});
        auto& knob = AddImage(handle, kolvant::Color::White(), 36);
        s.fillRect = &Rt(fill);
        s.handleRect = &Rt(handle);
        s.targetGraphic = &knob;
        // The whole-number rule and both limits go in before the value, so the value is applied
        // with the final range in place. Listeners added by OnValueChanged are attached later and
        // do not hear this set-up.
        s.SetWholeNumbers(wholeNumbers);
        s.SetMinValue(min);
        s.SetMaxValue(max);
        s.SetValueWithoutNotify(value);
    });
    return n;
}

Node Toggle(bool isOn) {
    Node n("Toggle");
    n.Size(200, 120);
    n.With<kolvant::Toggle>([isOn](kolvant::Toggle& t) {
        GameObject& o = t.gameObject();
        AddImage(o, kolvant::Color::Clear(), 0);
        GameObject& bg = MakeChild(o, "Background");
        Rt(bg).SetSizeDelta({180, 90});
        auto& bgImage = AddImage(bg, Theme::track, 45);
        GameObject& on = MakeChild(bg, "Checkmark");
        Rt(on).Stretch();
        AddImage(on, Theme::accent, 45).raycastTarget = false;
        GameObject& knob = MakeChild(bg, "Knob");
        Rt(knob).SetSizeDelta({70, 70});
        AddImage(knob, kolvant::Color::White(), 35).raycastTarget = false;
        t.targetGraphic = &bgImage;
        t.graphic = on.GetComponent<Graphic>();
        t.knob = &Rt(knob);
        // The knob's right edge lies at 45 + 35 = 80 of the pill's half width of 90. That leaves
        // 10 units, the same gap as above and below a 70-unit knob in a 90-unit pill.
        t.knobOnPosition = {45, 0};
        t.knobOffPosition = {-45, 0};
        // Setting the opposite state first makes the second call a real change whatever state the
        // component started in, so the checkmark and knob are brought in line with isOn.
        t.SetIsOnWithoutNotify(!isOn);
        t.SetIsOnWithoutNotify(isOn);
    });
    return n;
}

Node InputField(std::string placeholderText, int characterLimit) {
    Node n("InputField");
    n.Size(800, 130);
    n.With<kolvant::Image>([](kolvant::Image& i) {
        i.color = Theme::track;
        i.cornerRadius = 24;
    });
    n.With<kolvant::InputField>([placeholderText, characterLimit](kolvant::InputField& f) {
        GameObject& o = f.gameObject();
        GameObject& area = MakeChild(o, "Text Area");
        Rt(area).Stretch();
        // In the default 800 by 130 field this leaves 740 by 110, with margins of 30 at the sides
        // and 10 above and below.
        Rt(area).SetSizeDelta({-60, -20});
        // Creation order sets the paint order: the selection lies behind the placeholder and text,
        // the caret in front.
        GameObject& highlight = MakeChild(area, "Selection");
        Rt(highlight).SetAnchors({0, 0.1f}, {0, 0.9f});
        Rt(highlight).SetPivot({0, 0.5f});
        Rt(highlight).SetSizeDelta({0, 0});
        auto& hi = AddImage(highlight, Theme::accent.WithAlpha(0.45f), 0);
        hi.raycastTarget = false;
        GameObject& ph = MakeChild(area, "Placeholder");
        Rt(ph).Stretch();
        Text& pt = AddText(ph, placeholderText, Theme::labelSize, Theme::textDim);
        pt.alignment = TextAlignment::Left;
        pt.fontStyle = FontStyle::Regular;
        GameObject& txt = MakeChild(area, "Text");
        Rt(txt).Stretch();
        Text& t = AddText(txt, "", Theme::labelSize, Theme::text);
        t.alignment = TextAlignment::Left;
        t.fontStyle = FontStyle::Regular;
        t.wordWrap = false;
        t.richText = false;
        GameObject& caret = MakeChild(area, "Caret");
        Rt(caret).SetAnchors({0, 0.15f}, {0, 0.85f});
        Rt(caret).SetSizeDelta({4, 0});
        auto& ci = AddImage(caret, Theme::text, 0);
        ci.raycastTarget = false;
        f.textComponent = &t;
        f.placeholder = ph.GetComponent<Graphic>();
        f.caret = &ci;
        f.selectionHighlight = &hi;
        f.SetCharacterLimit(characterLimit);
        ci.SetEnabled(false);
        hi.SetEnabled(false);
    });
    return n;
}

Node VerticalList(std::string name, float spacing, RectOffset padding) {
    return Node(std::move(name))
        .With<VerticalLayoutGroup>([spacing, padding](VerticalLayoutGroup& g) {
            g.spacing = spacing;
            g.padding = padding;
            g.childControlHeight = true;
            g.childForceExpandHeight = false;
        });
}

Node Grid(std::string name, Vector2 cellSize, Vector2 spacing, int columns) {
    return Node(std::move(name))
        .With<GridLayoutGroup>([cellSize, spacing, columns](GridLayoutGroup& g) {
            g.cellSize = cellSize;
            g.spacing = spacing;
            // Zero or a negative count leaves the group's own default constraint in place.
            if (columns > 0) {
                g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
                g.constraintCount = columns;
            }
        });
}

Node ScrollView(std::string name, float spacing) {
    Node n(std::move(name));
    n.Size(900, 1200);
    // Invisible, but hit testing looks at graphics alone, so without it a drag over a gap between
    // rows would not reach the ScrollRect.
    n.With<kolvant::Image>([](kolvant::Image& i) { i.color = kolvant::Color::Clear(); });
    n.With<RectMask>();
    n.With<ScrollRect>([spacing](ScrollRect& s) {
        GameObject& content = MakeChild(s.gameObject(), "Content");
        RectTransform& c = Rt(content);
        // Anchors and pivot on the top edge keep the first row at the top while the content grows
        // downwards. The height starts at zero and is left to the ContentSizeFitter.
        c.SetAnchors({0, 1}, {1, 1});
        c.SetPivot({0.5f, 1});
        c.SetSizeDelta({0, 0});
        c.SetAnchoredPosition({0, 0});
        auto& g = content.AddComponent<VerticalLayoutGroup>();
        g.spacing = spacing;
        g.childControlHeight = true;
        g.childForceExpandHeight = false;
        content.AddComponent<ContentSizeFitter>();
        s.content = &c;
        s.horizontal = false;
        s.vertical = true;
    });
    return n;
}

// Call it on the built object, since the content is made during Build. The result is null when
// there is no ScrollRect or it has no content.
GameObject* ScrollContent(GameObject& scrollView) {
    auto* s = scrollView.GetComponent<ScrollRect>();
    return s && s->content ? &s->content->gameObject() : nullptr;
}

Node Mask(std::string name) {
    return Node(std::move(name)).With<RectMask>();
}

}  // namespace kolvant::ui
