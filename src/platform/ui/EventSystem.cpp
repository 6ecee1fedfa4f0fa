// Hit testing and the press / drag / release state machine of the one pointer.
#include "platform/ui/EventSystem.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

// Events bubble from the hit graphic up to its canvas, like a designer expects a button's label
// to press the button.
Selectable* EventSystemHandlerFor(GameObject* hit, const Canvas* canvas) {
    for (Transform* t = hit->transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            if (s && s->isActiveAndEnabled()) return s;
        }
        if (t == canvas->transform()) break;
    }
    return nullptr;
}

}  // namespace

PointerHit EventSystem::HitTest(glm::vec2 screenPos) {
    std::vector<Canvas*> canvases = UiLayout::CanvasesInDrawOrder();
    std::vector<UiNode> nodes;
    for (auto ci = canvases.rbegin(); ci != canvases.rend(); ++ci) {
        nodes.clear();
        UiLayout::Collect(*ci, nodes);
        for (auto ni = nodes.rbegin(); ni != nodes.rend(); ++ni) {
            if (!ni->group.blocksRaycasts || !UiLayout::Contains(*ni, screenPos)) continue;
            const auto& comps = ni->object->components();
            // Several graphics on one object draw in component order, so the last one is on top.
            for (auto gi = comps.rbegin(); gi != comps.rend(); ++gi) {
                auto* g = dynamic_cast<Graphic*>(gi->get());
                if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
                return PointerHit{g, EventSystemHandlerFor(ni->object, *ci), *ci};
            }
        }
    }
    return PointerHit{};
}

bool EventSystem::IsPointerOverUI() {
    return static_cast<bool>(HitTest(Input::mousePosition()));
}

bool EventSystem::IsOver(const Selectable* s, glm::vec2 p) {
    return s && HitTest(p).handler == s;
}

void EventSystem::SetFocus(TextInput* field) {
    TextInput* old = focused_.Get();
    if (old == field) return;
    focused_ = field;
    if (field) field->SetFocusedFlag(true);
    if (old) {
        old->SetFocusedFlag(false);
        old->onEndEdit.Invoke(old->text());
    }
}

void EventSystem::Press(glm::vec2 p) {
    const PointerHit hit = HitTest(p);
    pressOnUI_ = static_cast<bool>(hit);
    // A press anywhere but the focused field ends its edit (a press on it keeps the focus).
    if (focused_ && hit.handler != focused_.Get()) SetFocus(nullptr);
    pressed_ = nullptr;
    if (hit.handler && hit.handler->IsInteractable()) {
        pressed_ = hit.handler;
        hit.handler->OnPointerDown(p);
    }
}

void EventSystem::Drag(glm::vec2 p) {
    Selectable* s = pressed_.Get();
    if (!s) return;
    s->OnDrag(p, IsOver(s, p));
}

void EventSystem::Release(glm::vec2 p) {
    Selectable* s = pressed_.Get();
    pressed_ = nullptr;
    pressOnUI_ = false;
    if (s) s->OnPointerUp(p, IsOver(s, p));
}

void EventSystem::Process() {
    const glm::vec2 p = Input::mousePosition();
    if (enabled) {
        // Down and up can both land in one frame (a quick tap): press first, then release.
        if (Input::GetMouseButtonDown(0)) Press(p);
        if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0) && p != lastPosition_) Drag(p);
        if (Input::GetMouseButtonUp(0)) Release(p);
    } else if (Selectable* s = pressed_.Get()) {
        pressed_ = nullptr;
        pressOnUI_ = false;
        s->OnPointerCancel();
    }
    lastPosition_ = p;

    TextInput* field = focused_.Get();
    if (!field) return;
    if (!field->IsInteractable()) {
        SetFocus(nullptr);
        return;
    }
    if (enabled) field->ProcessKeyboard();
}

void EventSystem::Forget(const Selectable* s) {
    if (pressed_.Get() == s) {
        pressed_ = nullptr;
        pressOnUI_ = false;
    }
    if (focused_.Get() == s) focused_ = nullptr;
}

void EventSystem::Reset() {
    if (Selectable* s = pressed_.Get()) s->OnPointerCancel();
    pressed_ = nullptr;
    focused_ = nullptr;
    pressOnUI_ = false;
    lastPosition_ = glm::vec2(0.f);
    enabled = true;
}

}  // namespace engine
