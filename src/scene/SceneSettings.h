// The look of the game scene: every colour and size the scene builder uses that is not a
// gameplay value in levels.json, with its designed default.
#pragma once
#include <glm/glm.hpp>

namespace tumbleguard {

struct RoadLook {
    float slabThickness = 0.4f;  // the road stands this far above the ground plane
    glm::vec4 surfaceColor{0.80f, 0.85f, 0.93f, 1.f};
    glm::vec4 stripeColor{0.90f, 0.93f, 0.98f, 1.f};
    int lanes = 3;
    float stripeWidth = 0.12f;
    float stripeLift = 0.005f;
    float stripeDash = 3.f;  // dash length; the gap is the same
    float railWidth = 0.25f;
    float railHeight = 0.35f;
    glm::vec4 railColor{0.96f, 0.97f, 1.f, 1.f};
    float finishLineOffset = 1.5f;  // the finish line's distance into the finish chunk
    float runUpLength = 40.f;       // road behind the start, past the bottom of the follow view
    // The stairs come later; until then the finish chunk ends with a flat run-out.
    glm::vec4 runOutColor{0.86f, 0.90f, 0.96f, 1.f};
};

struct RunnerLook {
    glm::vec4 squadColor{0.20f, 0.55f, 1.f, 1.f};
    float colliderRadius = 0.25f;
    glm::vec3 colliderCenter{0.f, 0.25f, 0.f};  // bottom of the sphere at the feet
    int burstCount = 14;
    float burstLifetime = 0.8f;
    float burstSpeedMin = 1.5f;
    float burstSpeedMax = 3.5f;
    float burstSize = 0.14f;
    float burstGravity = 1.f;
};

struct SquadLook {
    float startZ = 3.f;
    // The runner count: dark digits on a light rounded pill floating above the crowd.
    float bubbleHeight = 2.f;
    float bubbleSize = 0.6f;  // capital height of the count
    glm::vec4 bubbleColor{0.13f, 0.16f, 0.28f, 1.f};
    glm::vec4 bubblePillColor{0.97f, 0.98f, 1.f, 1.f};
    float bubblePillHeight = 0.9f;
    float bubblePillPadding = 0.3f;
    float bubbleCharWidth = 0.95f;    // DejaVu Sans Bold's digits, in capital heights
    float bubbleTextLift = 0.05f;     // toward the camera, so the digits never sink into the pill
    float bubbleHideSeconds = 0.12f;  // stepping aside of a gate's label and back
    float bonusLineSpacing = 0.6f;    // neighbours in a pyramid line
};

struct WorldLook {
    glm::vec4 bandColorA{0.55f, 0.78f, 0.98f, 1.f};  // levels 1-20
    glm::vec4 bandColorB{0.98f, 0.72f, 0.62f, 1.f};  // 21-40
    glm::vec4 bandColorC{0.72f, 0.62f, 0.95f, 1.f};  // 41 on
    glm::vec4 groundColor{0.70f, 0.90f, 0.72f, 1.f};
    glm::vec2 groundSize{400.f, 600.f};
    float groundAhead = 0.3f;  // share of the ground's length ahead of the squad
    float groundDepth = 1.f;   // of its support collider
    glm::vec4 ambient{0.55f, 0.57f, 0.62f, 1.f};
    glm::vec3 sunEuler{50.f, 30.f, 0.f};  // from behind the camera and to its left: shadows fall ahead, right
    glm::vec4 sunColor{1.f, 0.97f, 0.92f, 1.f};
    float sunIntensity = 1.05f;
    glm::vec4 cloudColor{1.f, 1.f, 1.f, 0.9f};
    int clouds = 5;
    float cloudDistance = 140.f;  // ahead of the camera
    float cloudHeight = 35.f;
    float cloudSpread = 60.f;
    glm::vec3 cloudSize{18.f, 5.f, 6.f};
    float cloudSizeStep = 4.f;  // neighbouring clouds differ in width
};

// The camera rig besides the follow distances of levels.json's tuning (height, distance, look
// ahead, field of view, damping), which the level designers change with the road.
struct CameraLook {
    // Share of the squad's motion the follow camera keeps per axis: half of the steering, so
    // the view stays calm while the crowd swerves.
    glm::vec3 followAxisFactor{0.5f, 1.f, 1.f};
    // The bonus camera backs off along this direction until the pyramid and the stairs ahead
    // of it fit: behind, above and a little to the side (about 32 degrees down, 20 aside), a
    // three-quarter view in which the pyramid's lines and the stairs' risers read, and it rises
    // over the finish arch's beam instead of sweeping through it.
    glm::vec3 bonusFrameDirection{0.38f, 0.66f, -1.f};
    // It aims this many stairs up the flight ahead of the pyramid, so two or three stairs and a
    // strip of sky show above it.
    float bonusLookAheadStairs = 1.f;
    float bonusFrameMargin = 1.3f;
    float bonusMinDistance = 12.f;  // the follow view's own distance: a small crowd is not zoomed in on
    int bonusPriority = 20;         // above the follow camera once it is switched on
    float blendSeconds = 1.2f;
};

struct HudLook {
    glm::vec4 textColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 darkTextColor{0.13f, 0.16f, 0.28f, 1.f};  // on the white buttons and cards
    glm::vec4 outlineColor{0.05f, 0.08f, 0.18f, 0.65f};
    glm::vec2 outlineDistance{3.f, -3.f};
    glm::vec4 overlayColor{0.04f, 0.06f, 0.14f, 0.6f};
    glm::vec4 playColor{0.25f, 0.78f, 0.35f, 1.f};
    glm::vec4 nextColor{0.25f, 0.62f, 1.f, 1.f};
    glm::vec4 retryColor{1.f, 0.5f, 0.25f, 1.f};
    glm::vec4 secondaryColor{1.f, 1.f, 1.f, 0.95f};
    glm::vec4 disabledTint{0.62f, 0.62f, 0.68f, 1.f};  // opaque, so a disabled button's label still reads
    glm::vec4 panelColor{0.18f, 0.22f, 0.36f, 0.95f};
    glm::vec4 ribbonColor{1.f, 0.72f, 0.2f, 1.f};
    glm::vec4 starOnColor{1.f, 0.84f, 0.2f, 1.f};
    glm::vec4 starOffColor{0.f, 0.f, 0.f, 0.35f};
    glm::vec4 barBackColor{0.f, 0.f, 0.f, 0.3f};
    glm::vec4 barFillColor{1.f, 0.85f, 0.25f, 1.f};
    glm::vec4 vibrationOnColor{0.25f, 0.78f, 0.35f, 1.f};
    glm::vec4 vibrationOffColor{0.6f, 0.6f, 0.65f, 1.f};
    glm::vec4 chipColor{0.f, 0.f, 0.f, 0.35f};  // behind coin counters
    float margin = 48.f;
    float titleSize = 110.f;
    float labelSize = 64.f;
    float buttonTextSize = 72.f;
    float counterSize = 56.f;
    glm::vec2 mainButton{560.f, 190.f};
    glm::vec2 smallButton{220.f, 160.f};  // shop, settings: still above the 120 px minimum
    glm::vec2 coinChip{300.f, 110.f};
    float playButtonY = 560.f;            // the lower third of the 1920 reference height, below the squad
    float upgradeCardY = 330.f;           // between the play button and the bottom row
    glm::vec2 upgradeCard{560.f, 160.f};  // lower than the play button, so the menu's bottom half breathes
    float shopUnlockY = 470.f;            // the shop's unlock button, above its close button
    float shopCloseY = 230.f;
    glm::vec4 screenColor{0.16f, 0.20f, 0.34f,
                          1.f};  // the full-screen shop: opaque, the road would show through
    // The settings box and its rows, from the box's centre: the two toggles, then the close button.
    glm::vec2 settingsBox{860.f, 1000.f};
    float settingsTitleY = 390.f;
    float settingsSoundY = 200.f;
    float settingsVibrationY = -30.f;
    float settingsCloseY = -330.f;
    float barWidth = 700.f;
    float barHeight = 34.f;
    float barTop = 140.f;  // below the top edge
    int stars = 3;
    float pressDuration = 0.15f;
    // The warning that progress cannot be saved: a strip below the menu's level label and the
    // run's progress bar.
    glm::vec4 warningColor{0.78f, 0.2f, 0.18f, 0.95f};
    glm::vec2 warningBanner{980.f, 170.f};
    float warningBannerTop = 420.f;  // from the top edge to the strip's centre
};

// The leaderboard's two panels, on a canvas of their own over the HUD: the top list, and the
// name entry a new best opens.
struct LeaderboardLook {
    int sortingOrder = 800;  // over the HUD, under the ad overlay and the offline cover
    glm::vec2 box{900.f, 1500.f};
    float titleY = 640.f;  // from the box's centre
    float listTop = 520.f;
    float rowHeight = 92.f;
    float rowWidth = 800.f;
    int maxRows = 10;  // what the box holds; the backend sends its top list
    glm::vec4 rowColor{1.f, 1.f, 1.f, 0.12f};
    float nameShare = 0.68f;  // of the row's width; the score takes the rest
    float closeY = -620.f;
    glm::vec2 entryBox{900.f, 900.f};
    float entryTitleY = 330.f;
    float entryHintY = 200.f;
    float fieldY = 40.f;
    glm::vec2 field{760.f, 140.f};
    glm::vec4 fieldColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 placeholderColor{0.45f, 0.48f, 0.58f, 1.f};
    float submitY = -170.f;
    float laterY = -340.f;
    glm::vec2 laterButton{400.f, 120.f};
};

// The connectivity watchdog's panel, over every other canvas: a dimmed screen that takes every
// press, with the offline box or, after a forced restart, the restart box in its middle.
struct OfflinePanelLook {
    glm::vec4 screenColor{0.04f, 0.06f, 0.14f, 0.85f};
    glm::vec4 boxColor{0.18f, 0.22f, 0.36f, 1.f};
    glm::vec4 iconColor{1.f, 0.5f, 0.25f, 1.f};
    glm::vec4 buttonColor{0.25f, 0.62f, 1.f, 1.f};
    glm::vec2 box{860.f, 760.f};
    float iconSize = 150.f;
    float iconY = 230.f;  // from the box's centre
    float titleY = 60.f;
    float titleSize = 80.f;
    float bodyY = -100.f;
    glm::vec2 body{740.f, 190.f};
    float bodySize = 50.f;
    float buttonY = -275.f;
    glm::vec2 button{520.f, 150.f};
};

// The consent panel over the menu: the title, the consent wording on a white card, and OK.
struct ConsentPanelLook {
    int sortingOrder = 100;  // over the HUD, under the developer log and the offline panel
    glm::vec4 screenColor{0.04f, 0.06f, 0.14f, 0.7f};
    glm::vec4 boxColor{0.18f, 0.22f, 0.36f, 1.f};
    glm::vec4 cardColor{1.f, 1.f, 1.f, 0.97f};
    glm::vec4 okColor{0.25f, 0.78f, 0.35f, 1.f};
    glm::vec2 box{940.f, 1500.f};
    float titleY = 610.f;  // from the box's centre
    float titleSize = 72.f;
    glm::vec2 card{840.f, 1000.f};
    float cardY = 20.f;
    float textInset = 40.f;
    float textSize = 40.f;  // the wording wraps within the card, a 40-character game name too
    float okY = -590.f;
    glm::vec2 okButton{460.f, 170.f};
};

// The developer log: a small toggle in the top left corner and the message under it.
struct DevLogLook {
    int sortingOrder = 500;
    glm::vec4 buttonColor{0.f, 0.f, 0.f, 0.55f};
    glm::vec2 button{260.f, 90.f};
    float captionSize = 40.f;
    float margin = 24.f;
    float top = 260.f;  // below the colour wheel in the corner
    glm::vec2 text{1000.f, 700.f};
    float textSize = 36.f;
};

// The ad overlay over everything (the offline panel alone above it), the message when a rewarded
// ad cannot be delivered, the low-volume warning and the shop's free-coins button.
struct AdLook {
    int overlayOrder = 900;
    glm::vec4 backColor{0.f, 0.f, 0.f, 1.f};  // behind the video, and the whole screen for an audio ad
    glm::vec4 badgeColor{1.f, 0.84f, 0.2f, 1.f};
    glm::vec2 badge{260.f, 80.f};                  // the "Ad" badge, top left
    glm::vec2 counter{130.f, 130.f};               // seconds left, top right
    glm::vec4 counterColor{1.f, 1.f, 1.f, 0.18f};  // a ring of light on the black
    glm::vec2 bar{1000.f, 24.f};
    float barBottom = 120.f;  // above the bottom edge
    glm::vec4 barBack{1.f, 1.f, 1.f, 0.25f};
    glm::vec4 barFill{1.f, 0.84f, 0.2f, 1.f};
    glm::vec2 audioCard{760.f, 420.f};  // shown while an audio ad plays
    glm::vec4 audioCardColor{0.18f, 0.22f, 0.36f, 1.f};
    glm::vec2 warningCard{860.f, 360.f};
    glm::vec4 warningColor{0.78f, 0.2f, 0.18f, 0.95f};
    glm::vec2 messageCard{860.f, 520.f};
    glm::vec2 freeCoinsButton{560.f, 120.f};
    float freeCoinsY = 640.f;  // between the skin grid and the unlock button
    glm::vec4 freeCoinsColor{0.25f, 0.78f, 0.35f, 1.f};
    glm::vec2 videoIcon{110.f, 78.f};
    glm::vec4 videoIconColor{0.12f, 0.14f, 0.22f, 0.9f};
};

}  // namespace tumbleguard
