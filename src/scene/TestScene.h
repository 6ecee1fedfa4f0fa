// A fixed scene for checking the desktop drawing by eye and by screenshot: a plain background,
// a lit box, runner figures, a 3D label, particles and a UI with a button.
#pragma once

namespace tumbleguard {

constexpr int kTestSceneBuildIndex = 99;

// What the screenshot check looks for, in the default 9:16 window.
struct TestSceneLook {
    static constexpr float background[3] = {0.18f, 0.42f, 0.78f};
    static constexpr float button[3] = {0.15f, 0.80f, 0.35f};
    // The button's centre as fractions of the window, from the top-left corner.
    static constexpr float buttonCenterX = 0.5f;
    static constexpr float buttonCenterY = 0.5f + 560.f / 1920.f;
};

void RegisterTestScene();
// The UI half, kept apart from the 3D half (their text types share a name).
void BuildTestSceneUi();

}  // namespace tumbleguard
