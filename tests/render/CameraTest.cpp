// Camera projection: screen pixels with a bottom-left origin, +z forward, rays through pixels,
// the main camera, and settings that must not poison the matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

using namespace engine;

namespace {

// Places cameras in the world and checks the mapping between world points and pixels in both
// directions, along with the choice of main camera. Most tests build a camera through MakeCamera,
// which sets the position before aiming, since LookAt works from where the transform stands. The
// pixel numbers depend on the global Screen size, which SetUp fixes at 1080 by 1920, so the centre
// is at (540, 960). The ray test feeds the output of WorldToScreenPoint back into
// ScreenPointToRay, so the two must agree with each other.
class CameraTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1080, 1920);
    }
    // Screen size is static state that outlives a test, and the centre test ends with it at 1920
    // by 1080, so the portrait size is put back here.
    void TearDown() override {
        Screen::SetSize(1080, 1920);
        EngineTest::TearDown();
    }
    Camera* MakeCamera(glm::vec3 at, glm::vec3 lookAt) {
        auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
        cam->transform()->SetPosition(at);
        cam->transform()->LookAt(lookAt);
        return cam;
    }
};

TEST_F(CameraTest, PointStraightAheadLandsAtTheScreenCentre) {
    struct Case {
        glm::vec3 at, lookAt;
        int w, h;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, 1080, 1920},
        {{0, 8, -9}, {0, 0, 20}, 1080, 1920},  // the follow camera, looking down the road
        {{3, 1, 2}, {-5, 0, -7}, 1920, 1080},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        Camera* cam = MakeCamera(c.at, c.lookAt);
        const glm::vec3 dir = glm::normalize(c.lookAt - c.at);
        // The z of a screen point is distance in front of the camera, not a 0 to 1 depth: a point
        // 12 units along the view direction must return z = 12.
        const glm::vec3 p = cam->WorldToScreenPoint(c.at + dir * 12.f);
        EXPECT_NEAR(p.x, c.w / 2.f, 0.01f);
        EXPECT_NEAR(p.y, c.h / 2.f, 0.01f);
        EXPECT_NEAR(p.z, 12.f, 1e-3f);
        // Removed at once, so only the camera of the current case exists in the scene.
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, UpIsUpAndRightIsRightOnScreen) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    const glm::vec3 up = cam->WorldToScreenPoint({0, 1, 10});
    const glm::vec3 right = cam->WorldToScreenPoint({1, 0, 10});
    // Above 960 means above the centre, because y grows upwards from the bottom edge.
    EXPECT_GT(up.y, 960.f);
    EXPECT_NEAR(up.x, 540.f, 0.01f);
    EXPECT_GT(right.x, 540.f);
    EXPECT_NEAR(right.y, 960.f, 0.01f);
    // The top edge of the view is half the vertical field of view above the axis.
    const float edge = std::tan(glm::radians(cam->fieldOfView / 2.f)) * 10.f;
    EXPECT_NEAR(cam->WorldToScreenPoint({0, edge, 10}).y, 1920.f, 0.05f);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.f) << "behind the camera";
}

TEST_F(CameraTest, RayThroughAPixelPassesThroughThePointDrawnThere) {
    Camera* cam = MakeCamera({2, 6, -8}, {0, 0, 10});
    const glm::vec3 targets[] = {{0, 0, 10}, {4, 1, 15}, {-3, 0, 3}, {1, 5, 30}};
    for (const glm::vec3& t : targets) {
        const glm::vec3 screen = cam->WorldToScreenPoint(t);
        const Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
        EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
        const glm::vec3 toT = t - ray.origin;
        // Projects the target onto the ray: the dot product is the distance along the unit
        // direction to the point nearest the target. If the ray really passes through the target,
        // that nearest point is the target itself, to within 0.001.
        const glm::vec3 closest = ray.GetPoint(glm::dot(toT, ray.direction));
        EXPECT_LT(glm::length(closest - t), 1e-3f) << t.x << "," << t.y << "," << t.z;
        // The ray starts on the near plane.
        EXPECT_NEAR(glm::dot(ray.origin - cam->transform()->position(), cam->transform()->forward()),
                    cam->nearClip, 1e-4f);
    }
}

TEST_F(CameraTest, MainIsTheLowestDepthEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera* b = MakeCamera({0, 0, 0}, {0, 0, 1});
    a->depth = 2;
    b->depth = 1;
    // Depth 1 wins over depth 2 although a was created first, so creation order does not decide.
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    // Enabled again before it is destroyed, so that the null below is due to the destruction and
    // not to the disabled flag.
    b->SetEnabled(true);
    DestroyImmediate(b->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, BadClipSettingsStillGiveFiniteResults) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 1});
    struct Case {
        float fov, nearClip, farClip;
    };
    // In order: no angle and no depth range, an angle whose half has no finite tangent together
    // with negative planes, NaN throughout, a near plane beyond the far one, and a negative angle
    // with an infinite far plane.
    const Case cases[] = {{0, 0, 0}, {180, -1, -5}, {NAN, NAN, NAN}, {60, 10, 1}, {-30, 0.3f, INFINITY}};
    for (const Case& c : cases) {
        cam->fieldOfView = c.fov;
        cam->nearClip = c.nearClip;
        cam->farClip = c.farClip;
        const glm::mat4 m = cam->projectionMatrix() * cam->viewMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(m[i][j])) << c.fov << " " << c.nearClip << " " << c.farClip;
        const glm::vec3 p = cam->WorldToScreenPoint({0, 0, 5});
        // The point lies on the view axis, so it lands in the middle column, 1080 / 2 = 540,
        // whatever field of view the camera ends up using.
        EXPECT_NEAR(p.x, 540.f, 0.01f);
        const Ray r = cam->ScreenPointToRay({10, 10});
        EXPECT_TRUE(std::isfinite(r.direction.x) && std::isfinite(r.origin.z));
    }
    // A point in the camera's own plane must not divide by zero.
    const glm::vec3 beside = cam->WorldToScreenPoint({1, 0, 0});
    EXPECT_TRUE(std::isfinite(beside.x) && std::isfinite(beside.y));
}

}  // namespace
