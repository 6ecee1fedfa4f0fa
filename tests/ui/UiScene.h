// Small builders for UI tests: canvases and elements placed by pixel centre on a 1080x1920
// screen (scale 1), and pointer gestures driven through injected input and engine frames.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"

namespace uitest {

class UiTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 1920);
    }
    void TearDown() override {
        engine::Screen::SetSize(1080, 1920);
        EngineTest::TearDown();
    }
};

inline engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::RectTransform>();
    auto* c = go->AddComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

// Anchored at the parent's bottom-left corner with a centred pivot, so `center` is the pixel
// centre while the parent covers the screen at scale 1.
inline engine::GameObject* MakeElement(const std::string& name, engine::Component* parent, glm::vec2 center,
                                       glm::vec2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return go;
}

inline engine::GameObject* MakeFullPanel(const std::string& name, engine::Component* parent) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    go->AddComponent<engine::RectTransform>()->Stretch();
    return go;
}

inline engine::Image* MakeImage(const std::string& name, engine::Component* parent, glm::vec2 center,
                                glm::vec2 size) {
    return MakeElement(name, parent, center, size)->AddComponent<engine::Image>();
}

inline engine::Button* MakeButton(const std::string& name, engine::Component* parent, glm::vec2 center,
                                  glm::vec2 size = {200.f, 120.f}, int* clicks = nullptr) {
    engine::GameObject* go = MakeElement(name, parent, center, size);
    go->AddComponent<engine::Image>()->sprite = "rounded";
    auto* b = go->AddComponent<engine::Button>();
    if (clicks) b->onClick.Connect([clicks] { ++*clicks; });
    return b;
}

inline void Tick() {
    engine::Engine::Tick(1.f / 60.f);
}

inline void Down(glm::vec2 p) {
    engine::Input::InjectPointerDown(p);
    Tick();
}
inline void Move(glm::vec2 p) {
    engine::Input::InjectPointerMove(p);
    Tick();
}
inline void Up(glm::vec2 p) {
    engine::Input::InjectPointerUp(p);
    Tick();
}
// Press and release on separate frames, as a finger does.
inline void Tap(glm::vec2 p) {
    Down(p);
    Up(p);
}

}  // namespace uitest
