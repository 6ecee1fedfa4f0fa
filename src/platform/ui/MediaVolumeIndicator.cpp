// The volume overlay: built from the engine's plain shapes, timed in real time so it stays up
// as long while the game clock is stopped.
#include "platform/ui/MediaVolumeIndicator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace engine {
namespace {

// Layout in the canvas's 1080x1920 reference units: a dark pill near the top of the screen.
// Below the level title, so the top row of the game's own display stays readable.
constexpr glm::vec2 kPanelSize{680.f, 100.f};
constexpr float kPanelTop = 330.f;
constexpr glm::vec4 kPanelColor{0.08f, 0.09f, 0.12f, 0.82f};
constexpr float kPadding = 40.f;
constexpr glm::vec2 kSpeakerBody{16.f, 26.f};
constexpr glm::vec2 kSpeakerCone{18.f, 50.f};
constexpr float kWaveWidth = 6.f;
constexpr float kWaveGap = 8.f;
constexpr float kWaveHeights[] = {22.f, 40.f};
constexpr float kIconWidth = 110.f;
constexpr float kStepGap = 8.f;
constexpr float kStepHeight = 36.f;

GameObject* Element(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pos,
                    glm::vec2 size) {
    auto* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

Image* Shape(GameObject* go, const char* sprite, const glm::vec4& color) {
    auto* image = go->AddComponent<Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = false;  // never in the way of a press
    return image;
}

// A speaker from plain shapes: a small box, the taller cone beside it, and two bars of sound.
void BuildSpeaker(Transform* panel, const glm::vec4& color) {
    const float bodyX = kPadding + kSpeakerBody.x * 0.5f;
    const float coneX = bodyX + (kSpeakerBody.x + kSpeakerCone.x) * 0.5f;
    Shape(Element("SpeakerBody", panel, {0.f, 0.5f}, {bodyX, 0.f}, kSpeakerBody), "rect", color);
    Shape(Element("SpeakerCone", panel, {0.f, 0.5f}, {coneX, 0.f}, kSpeakerCone), "rounded", color);
    float waveX = coneX + kSpeakerCone.x * 0.5f + kWaveGap;
    for (float height : kWaveHeights) {
        Shape(Element("SpeakerWave", panel, {0.f, 0.5f}, {waveX, 0.f}, {kWaveWidth, height}), "pill", color);
        waveX += kWaveWidth + kWaveGap;
    }
}

}  // namespace

MediaVolumeIndicator* MediaVolumeIndicator::Build() {
    GameObject* root = GameObject::Create("MediaVolumeOverlay");
    DontDestroyOnLoad(root);
    root->AddComponent<RectTransform>()->Stretch();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kOverlaySortingOrder;
    canvas->overlay = true;
    auto* indicator = root->AddComponent<MediaVolumeIndicator>();

    GameObject* panel = Element("Panel", root->transform(), {0.5f, 1.f}, {0.f, -kPanelTop}, kPanelSize);
    Shape(panel, "pill", kPanelColor);
    BuildSpeaker(panel->transform(), indicator->litColor);
    const int count = Device::kMaxMediaVolume;
    const float barLeft = kPadding + kIconWidth;
    const float barWidth = kPanelSize.x - barLeft - kPadding;
    const float stepWidth = (barWidth - kStepGap * float(count - 1)) / float(count);
    for (int i = 0; i < count; ++i) {
        const float x = barLeft + stepWidth * 0.5f + float(i) * (stepWidth + kStepGap);
        GameObject* step = Element("Step" + std::to_string(i + 1), panel->transform(), {0.f, 0.5f}, {x, 0.f},
                                   {stepWidth, kStepHeight});
        indicator->steps.emplace_back(Shape(step, "rounded", indicator->unlitColor));
    }
    indicator->panel = panel;
    panel->SetActive(false);
    return indicator;
}

bool MediaVolumeIndicator::isShowing() const {
    const GameObject* go = panel.Get();
    return go && go->activeSelf();
}

void MediaVolumeIndicator::Show(int volume) {
    const int maximum = Device::maxMediaVolume();
    const int count = static_cast<int>(steps.size());
    // Another maximum than the bar's steps is shown in proportion.
    const int lit = maximum > 0 ? static_cast<int>(std::lround(double(volume) * count / maximum)) : 0;
    for (int i = 0; i < count; ++i)
        if (Image* step = steps[size_t(i)].Get()) step->color = i < lit ? litColor : unlitColor;
    if (GameObject* go = panel.Get()) go->SetActive(true);
    shownFor_ = 0.f;
}

void MediaVolumeIndicator::OnEnable() {
    changed_ = Device::onMediaVolumeChanged.Connect([this](int volume) { Show(volume); });
}

void MediaVolumeIndicator::OnDisable() {
    Device::onMediaVolumeChanged.Disconnect(changed_);
    changed_ = {};
}

void MediaVolumeIndicator::Update() {
    if (!isShowing()) return;
    shownFor_ += Time::unscaledDeltaTime;
    if (shownFor_ >= kShowSeconds) panel->SetActive(false);
}

}  // namespace engine
