// The window's text input: typed letters reach a focused field as text and not as key presses
// (the game's letter shortcuts stay quiet while a name is typed), a paste arrives as typing and
// is bounded, and without a focused field keys are keys again. Needs a window: skipped where
// none can be opened.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/desktop/SdlWindow.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextInput.h"

namespace {

using namespace engine;

class SdlTextInputTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver a window loads keeps allocations the leak checker reports at exit.
        GTEST_SKIP() << "opens a GL window: not under the leak checker";
#endif
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SdlWindow::Options o;
        o.width = 360;
        o.height = 640;
        o.hidden = true;
        o.vsync = false;
        if (!window_.Open(o)) GTEST_SKIP() << "no window can be opened here";
        auto* canvasGo = GameObject::Create("canvas");
        canvasGo->AddComponent<RectTransform>()->Stretch();
        canvasGo->AddComponent<Canvas>();
        auto* fieldGo = GameObject::Create("field", canvasGo->transform());
        fieldGo->AddComponent<RectTransform>()->Stretch();
        field_ = fieldGo->AddComponent<TextInput>();
    }
    void TearDown() override {
        window_.Close();
        if (setDriver_) unsetenv("SDL_VIDEODRIVER");
        EngineTest::TearDown();
    }

    static void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    }
    static void PushText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    // One pump and one input sampling, as a window frame does.
    void Pump() {
        window_.PumpEvents();
        Input::BeginFrame();
    }

    SdlWindow window_;
    TextInput* field_ = nullptr;
    bool setDriver_ = false;
};

TEST_F(SdlTextInputTest, LettersAreTextWhileAFieldIsFocusedAndKeysOtherwise) {
    field_->ActivateInputField();
    Pump();  // the window starts text input for the focused field
    EXPECT_TRUE(SDL_IsTextInputActive());
    PushKey(SDLK_a);
    PushText("a");
    PushKey(SDLK_BACKSPACE);
    Pump();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::A)) << "typing is not the shop's shortcut";
    EXPECT_EQ(Input::inputString(), "a");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Backspace)) << "editing keys still arrive";

    field_->DeactivateInputField();
    Pump();
    EXPECT_FALSE(SDL_IsTextInputActive());
    PushKey(SDLK_a);
    Pump();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
}

TEST_F(SdlTextInputTest, APasteArrivesAsTypingCutAtTheBound) {
    const std::string big(SdlWindow::kMaxPasteBytes + 100, 'x');
    if (SDL_SetClipboardText(big.c_str()) != 0 || !SDL_HasClipboardText())
        GTEST_SKIP() << "no clipboard here";
    field_->ActivateInputField();
    Pump();
    PushKey(SDLK_v, KMOD_LCTRL);
    Pump();
    EXPECT_EQ(Input::inputString(), std::string(SdlWindow::kMaxPasteBytes, 'x'));

    field_->DeactivateInputField();
    Pump();
    PushKey(SDLK_v, KMOD_LCTRL);
    Pump();
    EXPECT_EQ(Input::inputString(), "") << "no field, no paste";
}

}  // namespace
