// The connectivity watchdog on its own canvas, with the panel it shows while the device is
// offline: the offline box, and the restart box a forced restart swaps in.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "services/backend/ServiceSettings.h"
#include "services/connectivity/DeviceOffline.h"

namespace tumbleguard {
namespace {

using Nembra::OrvDigital::DeviceOffline;

// One box of the panel: an icon, a title, a line of advice and, when given, a button.
engine::GameObject* OfflineBox(const std::string& name, engine::Transform* panel, const std::string& icon,
                               const std::string& title, const std::string& body) {
    const OfflinePanelLook look;
    const HudLook hud;
    auto* box = UiObjectAt(name, panel, kAnchorCenter, {0.f, 0.f}, look.box);
    UiImage(box, "panel", look.boxColor, true);
    engine::Transform* b = box->transform();
    auto* iconGo = UiObjectAt("Icon", b, kAnchorCenter, {0.f, look.iconY}, glm::vec2(look.iconSize));
    UiImage(iconGo, "circle", look.iconColor, false);
    UiLabel(UiStretched("Mark", iconGo->transform()), icon, look.iconSize * 0.6f);
    UiLabel(UiObjectAt("Title", b, kAnchorCenter, {0.f, look.titleY},
                       {look.box.x - hud.margin, look.titleSize * 1.3f}),
            title, look.titleSize);
    engine::Text* advice =
        UiLabel(UiObjectAt("Body", b, kAnchorCenter, {0.f, look.bodyY}, look.body), body, look.bodySize);
    advice->bold = false;
    return box;
}

engine::Button* OfflineButton(const std::string& name, engine::Transform* box, const std::string& label) {
    const OfflinePanelLook look;
    const HudLook hud;
    auto* go = UiObjectAt(name, box, kAnchorCenter, {0.f, look.buttonY}, look.button);
    engine::Button* button = UiPressable(go, UiImage(go, "rounded", look.buttonColor, true));
    UiLabel(UiStretched("Label", go->transform()), label, hud.buttonTextSize);
    return button;
}

}  // namespace

void BuildOfflinePanel() {
    const Nembra::OrvDigital::ServiceSettings& settings = Nembra::OrvDigital::ServiceSettings::current;
    if (settings.probeUrl.empty()) return;  // no probe: no watchdog
    const OfflinePanelLook look;
    // Its component sets the order it shows at.
    engine::GameObject* root = UiRootCanvas("DeviceOffline", 0, true)->gameObject();
    auto* panel = UiStretched("OfflinePanel", root->transform());
    UiImage(panel, "rect", look.screenColor, true);  // takes every press while shown
    engine::GameObject* offline =
        OfflineBox("OfflineBox", panel->transform(), "!", "No connection",
                   "Check your internet connection. The game goes on once it is back.");
    engine::GameObject* restart =
        OfflineBox("RestartBox", panel->transform(), "!", "Back online", "Restart the game to play on.");
    engine::Button* restartButton = OfflineButton("RestartButton", restart->transform(), "Restart");
    restart->SetActive(false);
    panel->SetActive(false);

    // Within a scene build Awake waits for the build's end, so a later scene's copy is
    // wired like the first and then removes itself.
    auto* watchdog = root->AddComponent<DeviceOffline>();
    if (!watchdog) return;
    watchdog->OfflinePanel = panel;
    watchdog->OfflineBox = offline;
    watchdog->RestartBox = restart;
    watchdog->probeUrl = settings.probeUrl;
    watchdog->forceRestart = settings.forceRestart;
    watchdog->autoRefreshPostOffline = settings.autoRefreshPostOffline;
    watchdog->printLog = true;  // its lines go to the log file, not the terminal
    restartButton->onClick.Add(watchdog, &DeviceOffline::RestartGame);
    // Without probing on its own, the player asks for the next probe.
    if (!settings.autoRefreshPostOffline)
        OfflineButton("RetryButton", offline->transform(), "Try again")
            ->onClick.Add(watchdog, &DeviceOffline::CheckConnection);
}

}  // namespace tumbleguard
