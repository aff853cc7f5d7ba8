// The in-run pause panel: a sound page (music and effect volume, vibration) and a jump-tuning
// page (vertical and horizontal jump force, slow-motion hold time). The tuning is stored in the
// preferences and applied to the brick and the shield before every run and when the jump page
// closes; closing the panel hands over to the resume countdown.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/sprite.h"
#include "feedback/feedback_links.h"
#include "run/run_links.h"

namespace kolvant {

class BrickController;
class CriticalJump;
class RisingWall;
class EndPanel;
class ResumeTimer;
class Slider;
class Toggle;
class Image;
class Text;
class Transform;

/// Rounds to the nearest tenth, halves to the even tenth.
float RoundToEvenTenth(float value);
/// One decimal, halves away from zero, of the value as written in shortest form.
std::string FormatOneDecimal(float value);

class InGameSetting : public Behaviour, public PauseControl, public PausePanelToggle {
public:
    InGameSetting();

    bool paused = false;
    float verticalValue = 0;
    float horizontalValue = 0;
    /// 0 means off.
    float SlowMoValue = 0;
    float minVerticalJump = 0, maxVerticalJump = 0;
    float minHorizontalJump = 0, maxHorizontalJump = 0;
    float minSlowTime = 0, maxSlowTime = 0;

    Ref<BrickController> brick;
    Ref<CriticalJump> shield;
    /// Its sound follows the effect volume.
    Ref<RisingWall> lavaWall;
    Ref<EndPanel> endPanel;
    Link<ReviveOffer> watchAdPanel;
    Ref<ResumeTimer> resumeTimer;
    Link<VibrationSwitch> gameManager;
    Link<PopUpPanel> popupPanel;

    /// The panel's object (this one when not set) and its two pages.
    Ref<GameObject> settingPanel;
    Ref<GameObject> soundPage;
    Ref<GameObject> jumpPage;
    /// The jump page's sliders, shown before every run.
    Ref<GameObject> slidersGroup;

    Ref<Slider> musicSlider;
    Ref<Slider> soundSlider;
    Ref<Slider> verticalSlider;
    Ref<Slider> horizontalSlider;
    Ref<Slider> slowMotionSlider;
    Ref<Toggle> vibrationToggle;

    Ref<Text> verticalText;
    Ref<Text> horizontalText;
    Ref<Text> slowMotionText;

    /// Each icon shows its first sprite normally, its second when muted.
    Ref<Image> musicIcon;
    std::vector<SpritePtr> musicSprites;
    Ref<Image> soundIcon;
    std::vector<SpritePtr> soundSprites;

    Ref<Transform> vibrationKnob;
    Ref<Image> vibrationKnobImage;
    Ref<Image> vibrationIcon;
    /// On, off.
    std::vector<SpritePtr> vibrationIcons;
    Ref<Image> vibrationBackground;
    /// On, off.
    std::vector<Color> statusColors;

    /// 0: the sound page, 1: the jump page. Closes the panel when it is open.
    void PanelStatus(int type) override;
    /// The end of the panel's closing animation.
    void ClosePanel(bool parent);
    void ExitMatch();
    void CheckLockerState() override;
    bool IsPaused() const override { return paused; }

    void UpdateMusicVolume(float value);
    void UpdateSoundVolume(float value);
    void UpdateVerticalJump(float value);
    void UpdateHorizontalJump(float value);
    void UpdateSlowMotion(float value);
    void UpdateVibration(bool value);

    void SetSliderMinMax();
    void UpdateJumpSliders();
    void SetJumpValues();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    GameObject& Panel();
    std::string JumpLabel(float value, float min, float max) const;
    void SetSlowMotionLabel(const std::string& label);
};

}  // namespace kolvant
