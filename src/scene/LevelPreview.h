// A designer's picture of one level: its road seen from straight above through a narrow,
// distant camera (nearly orthographic), the road running up the frame from start to finish.
#pragma once
#include <string>

namespace tumbleguard {

constexpr int kLevelPreviewBuildIndex = 98;

// Loads the designer data if needed, checks that `level` (1-based, as the game labels levels)
// exists and registers the preview scene for it. False with one line in *error otherwise.
bool PrepareLevelPreview(int level, std::string* error);

// The camera placement for a road of `roadLength` and `roadWidth` seen in a frame of `aspect`
// (width / height): height above the road's middle and the vertical field of view.
struct LevelPreviewView {
    float centerZ = 0.f;
    float height = 0.f;
    float fieldOfView = 0.f;
};
LevelPreviewView LevelPreviewViewFor(float roadLength, float roadWidth, float aspect);

}  // namespace tumbleguard
