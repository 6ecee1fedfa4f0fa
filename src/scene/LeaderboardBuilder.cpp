// The leaderboard's panels: the top list with its rows and the name entry a new best opens, on a
// canvas of their own over the HUD. They live with the score check for the whole process, so
// the first scene builds them and later scenes find them in place.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "services/leaderboard/CheckScoreEligibility.h"
#include "services/leaderboard/LeaderboardEntry.h"
#include "services/leaderboard/PanelLeaderboard.h"

namespace tumbleguard {
namespace {

using Nembra::OrvDigital::CheckScoreEligibility;

// The key that ties two places together: BuildLeaderboard registers the row template under it, and
// BuildListPanel gives it to the panel as the entry to use.
constexpr const char* kRowTemplate = "LeaderboardRow";

engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text, float size,
                    glm::vec2 pos, glm::vec2 box) {
    return UiLabel(UiObjectAt(name, parent, kAnchorCenter, pos, box), text, size);
}

// The handler must be a method of T that takes no arguments, which the compiler checks. Here the
// target is the score check on the canvas root, so it has to exist before the panels are built.
template <class T>
engine::Button* PanelButton(engine::Transform* parent, const std::string& name, const std::string& label,
                            const glm::vec4& color, glm::vec2 pos, glm::vec2 size, T* target,
                            void (T::*handler)()) {
    const HudLook hud;
    auto* go = UiObjectAt(name, parent, kAnchorCenter, pos, size);
    UiImage(go, "rounded", color, true);
    engine::Button* button = UiPressable(go);
    UiLabel(UiStretched("Label", go->transform()), label, hud.buttonTextSize * 0.85f);
    button->onClick.Add(target, handler);
    return button;
}

// A dimmed cover taking every press meant for the HUD below, with the panel's box on it.
engine::Transform* DimmedBox(engine::Transform* canvas, const std::string& name, glm::vec2 size) {
    const HudLook hud;
    auto* cover = UiStretched(name, canvas);
    UiImage(cover, "rect", hud.overlayColor, true);
    auto* box = UiObjectAt("Box", cover->transform(), kAnchorCenter, {0.f, 0.f}, size);
    UiImage(box, "panel", hud.panelColor, true);
    // Callers receive the box to fill, not the cover, and reach the cover as the box's parent.
    // Putting another object between the two would make them pick up the wrong one.
    return box->transform();
}

// One row: the name on the left, the score on the right, on a faint strip.
engine::GameObject* BuildRow() {
    const LeaderboardLook look;
    const HudLook hud;
    // Built without a parent, as a template. The strip is centred in a slot of rowHeight and fills
    // nine tenths of it: with a height of 100 it runs from 5 to 95 below the top, so rows spaced
    // 100 apart show a gap of 10.
    auto* row = UiObjectAt("Row", nullptr, kAnchorTop, {0.f, -look.rowHeight * 0.5f},
                           {look.rowWidth, look.rowHeight * 0.9f});
    UiImage(row, "rounded", look.rowColor, false);
    auto* entry = row->AddComponent<Nembra::OrvDigital::LeaderboardEntry>();
    // The score gets what the name's share and two margins leave. For a row 800 wide, a share of
    // 0.6 and a margin of 40, the name takes 480 (from 40 to 520) and the score 240 (from 520 to
    // 760). A share too large for the margins would turn the score's width negative.
    const float nameWidth = look.rowWidth * look.nameShare;
    const float scoreWidth = look.rowWidth - nameWidth - hud.margin * 2.f;
    auto* name = UiObjectAt("Name", row->transform(), kAnchorLeft, {hud.margin + nameWidth * 0.5f, 0.f},
                            {nameWidth, look.rowHeight});
    entry->pname = UiLabel(name, "", hud.counterSize, LabelTone::Light, engine::TextAlignment::MiddleLeft);
    // Kept to one line, since a wrapped name would need more height than the row has.
    entry->pname->wrap = false;
    auto* score = UiObjectAt("Score", row->transform(), kAnchorRight, {-hud.margin - scoreWidth * 0.5f, 0.f},
                             {scoreWidth, look.rowHeight});
    entry->pscore = UiLabel(score, "", hud.counterSize, LabelTone::Light, engine::TextAlignment::MiddleRight);
    entry->pscore->wrap = false;
    return row;
}

engine::GameObject* BuildListPanel(engine::Transform* canvas, CheckScoreEligibility* check) {
    const LeaderboardLook look;
    const HudLook hud;
    engine::Transform* box = DimmedBox(canvas, "PanelLeaderboard", look.box);
    Label(box, "Title", "Leaderboard", hud.titleSize * 0.8f, {0.f, look.titleY}, {look.box.x, hud.titleSize});
    // The centre is placed half the container's height below listTop, so its top edge lands
    // exactly on listTop. With listTop 300 and ten rows of 100, the height is 1000, the centre is
    // at -200 and the rows end at -700.
    auto* rows = UiObjectAt("Rows", box, kAnchorCenter,
                            {0.f, look.listTop - look.rowHeight * static_cast<float>(look.maxRows) * 0.5f},
                            {look.rowWidth, look.rowHeight * static_cast<float>(look.maxRows)});
    // The component goes on the cover, the same object that is returned and later switched on and
    // off, so the dimming and the box show and hide together.
    engine::GameObject* panelGo = box->parent()->gameObject();
    auto* panel = panelGo->AddComponent<Nembra::OrvDigital::PanelLeaderboard>();
    panel->leaderboard_entry = kRowTemplate;
    panel->leaderboard_container = rows->transform();
    // The same height and row count size the container above and the strips in BuildRow; they have
    // to change together for the rows to fit.
    panel->rowSpacing = look.rowHeight;
    panel->maxRows = look.maxRows;
    PanelButton(box, "CloseLeaderboardButton", "Close", hud.nextColor, {0.f, look.closeY}, hud.mainButton,
                check, &CheckScoreEligibility::CloseLeaderboard);
    return panelGo;
}

engine::TextInput* BuildNameField(engine::Transform* box) {
    const LeaderboardLook look;
    const HudLook hud;
    auto* go = UiObjectAt("NameInput", box, kAnchorCenter, {0.f, look.fieldY}, look.field);
    UiImage(go, "rounded", look.fieldColor, true);
    auto* field = go->AddComponent<engine::TextInput>();
    // One margin is taken off the width in total, half on each side: a field 600 wide with a
    // margin of 40 leaves 560 for the text, inset by 20 at both ends.
    const glm::vec2 inner{look.field.x - hud.margin, look.field.y};
    field->textComponent = UiLabel(UiObjectAt("Text", go->transform(), kAnchorCenter, {0.f, 0.f}, inner), "",
                                   hud.labelSize, LabelTone::Dark, engine::TextAlignment::MiddleLeft);
    field->textComponent->wrap = false;
    // Shares the typed text's rectangle, size and alignment, so the hint stands exactly where the
    // name will appear.
    engine::Text* hint =
        UiLabel(UiObjectAt("Placeholder", go->transform(), kAnchorCenter, {0.f, 0.f}, inner), "Your name",
                hud.labelSize, LabelTone::Dark, engine::TextAlignment::MiddleLeft);
    hint->color = look.placeholderColor;
    field->placeholder = hint;
    return field;
}

// Besides building the panel, this stores the name field in the score check, whose methods handle
// both buttons. It returns the cover, as BuildListPanel does.
engine::GameObject* BuildNameEntry(engine::Transform* canvas, CheckScoreEligibility* check) {
    const LeaderboardLook look;
    const HudLook hud;
    engine::Transform* box = DimmedBox(canvas, "EnterName", look.entryBox);
    Label(box, "Title", "New best!", hud.titleSize * 0.8f, {0.f, look.entryTitleY},
          {look.entryBox.x, hud.titleSize});
    Label(box, "Hint", "Enter your name for the leaderboard", hud.counterSize * 0.8f, {0.f, look.entryHintY},
          {look.entryBox.x - hud.margin * 2.f, hud.counterSize * 1.4f});
    check->nameinput = BuildNameField(box);
    PanelButton(box, "SubmitNameButton", "Submit", hud.playColor, {0.f, look.submitY}, hud.mainButton, check,
                &CheckScoreEligibility::UploadScore);
    PanelButton(box, "LaterButton", "Later", hud.retryColor, {0.f, look.laterY}, look.laterButton, check,
                &CheckScoreEligibility::CloseNameEntry);
    return box->parent()->gameObject();
}

}  // namespace

void BuildLeaderboard() {
    if (CheckScoreEligibility::instance) return;  // built by an earlier scene, and still there
    const LeaderboardLook look;
    // The builder captures nothing, so the registration does not depend on this function's locals,
    // which are gone once it returns.
    engine::TemplateRegistry::Register(kRowTemplate, [] { return BuildRow(); });

    engine::GameObject* root = UiRootCanvas("Leaderboard", look.sortingOrder, false)->gameObject();
    // Added before the panels, because their buttons take this pointer as the click target while
    // they are being built.
    auto* check = root->AddComponent<CheckScoreEligibility>();

    engine::GameObject* list = BuildListPanel(root->transform(), check);
    engine::GameObject* entry = BuildNameEntry(root->transform(), check);
    check->PanelLeaderboard = list;
    check->EnterName = entry;
    // Both panels start inactive; left active, their covers would dim the HUD and take its presses
    // from the first frame.
    list->SetActive(false);
    entry->SetActive(false);
}

}  // namespace tumbleguard
