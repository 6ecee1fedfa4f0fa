// Tweens: exact end values and one completion call, easing endpoints, death with the target,
// delays, unscaled time, and callbacks that start more tweens.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

class TweenTest : public EngineTest {
  protected:
    // Frame counts in these tests convert at 60 per second, so 0.1 s is about 6 ticks.
    static void Tick() { Engine::Tick(1.f / 60.f); }
};

constexpr Ease kEases[] = {Ease::Linear,     Ease::QuadOut, Ease::CubicIn,    Ease::CubicOut,
                           Ease::CubicInOut, Ease::BackOut, Ease::ElasticOut, Ease::SineInOut};

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (Ease e : kEases) {
        // The comparisons are exact on purpose: a curve that ends a rounding error away from 1
        // would leave a tween beside its target.
        EXPECT_EQ(Evaluate(e, 0.f), 0.f) << static_cast<int>(e);
        EXPECT_EQ(Evaluate(e, 1.f), 1.f) << static_cast<int>(e);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.f) << "clamped below";
        EXPECT_EQ(Evaluate(e, 1.5f), 1.f) << "clamped above";
    }
}

TEST_F(TweenTest, BackOutOvershootsOnTheWay) {
    float peak = 0.f;
    // Takes 101 samples from 0 to 1 in steps of 0.01; at least one must pass the end value by more
    // than 5 percent.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, Evaluate(Ease::BackOut, i / 100.f));
    EXPECT_GT(peak, 1.05f);
    float low = 1.f;
    for (int i = 0; i <= 100; ++i) low = std::min(low, Evaluate(Ease::Linear, i / 100.f));
    EXPECT_EQ(low, 0.f);
}

// One tween of each kind, from awkward start values to awkward end values, in every ease: the
// last frame must land exactly on the end value and the callback must fire exactly once.
enum class Kind { Move, MoveLocal, Scale, Value, Anchored };

struct KindCase {
    Kind kind;
    Ease ease;
};

class TweenEndTest : public TweenTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(TweenEndTest, CompletesOnceAtTheExactEndValue) {
    const KindCase c = GetParam();
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({0.3f, -7.1f, 1.9f});
    GameObject* go = GameObject::Create("go");
    Transform* t = go->transform();
    t->SetPosition({0.1f, 0.2f, 0.3f});
    t->SetLocalScale({0.7f, 1.3f, 0.9f});
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = {13.1f, -4.7f};
    float value = 0.f;
    const glm::vec3 to(0.7f, -1.3f, 2.9f);
    const glm::vec2 to2(-101.3f, 7.77f);
    int completions = 0;
    bool exactAtCompletion = false;
    // Compares with == rather than a tolerance, and runs both inside the completion callback and
    // again after extra frames.
    auto landed = [&] {
        switch (c.kind) {
            case Kind::Move:
                return t->position() == to;
            case Kind::MoveLocal:
                return t->localPosition() == to;
            case Kind::Scale:
                return t->localScale() == to;
            case Kind::Value:
                return value == 0.3f;
            case Kind::Anchored:
                return rt->anchoredPosition == to2;
        }
        return false;
    };
    TweenHandle h;
    switch (c.kind) {
        case Kind::Move:
            h = Tween::Move(t, to, 0.37f);
            break;
        case Kind::MoveLocal:
            h = Tween::MoveLocal(t, to, 0.37f);
            break;
        case Kind::Scale:
            h = Tween::Scale(t, to, 0.37f);
            break;
        case Kind::Value:
            h = Tween::Value(go, 0.1f, 0.3f, 0.37f, [&value](float v) { value = v; });
            break;
        case Kind::Anchored:
            h = Tween::MoveAnchored(rt, to2, 0.37f);
            break;
    }
    h.SetEase(c.ease).OnComplete([&] {
        ++completions;
        // Sampling inside the callback proves that the end value is already written when the
        // callback runs, not just by the end of the frame.
        exactAtCompletion = landed();
    });
    EXPECT_TRUE(h.IsActive());
    // 22 frames are 0.3667 s and 23 are 0.3833 s, so 0.37 s falls between two frames. The last
    // step therefore overshoots the duration and has to be clamped to the end value.
    for (int i = 0; i < 22; ++i) Tick();
    EXPECT_EQ(completions, 0) << "0.37 s is not over after 22 frames";
    Tick();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(exactAtCompletion);
    EXPECT_FALSE(h.IsActive());
    // Extra frames catch a finished tween that fires again or keeps writing to its target.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(landed());
}

// Pairs each of the 5 kinds with each of the 8 eases, giving 40 cases. It runs during static
// initialisation, which is fine because kEases is constexpr. A new kind must be added to this list
// as well as to both switches in the test.
std::vector<KindCase> AllKindCases() {
    std::vector<KindCase> out;
    for (Kind k : {Kind::Move, Kind::MoveLocal, Kind::Scale, Kind::Value, Kind::Anchored})
        for (Ease e : kEases) out.push_back({k, e});
    return out;
}

INSTANTIATE_TEST_SUITE_P(KindsAndEases, TweenEndTest, ::testing::ValuesIn(AllKindCases()));

TEST_F(TweenTest, MoveUnderAMovedParentEndsAtTheWorldTarget) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({5, 0, -3});
    parent->transform()->SetLocalScale(glm::vec3(2.f));
    GameObject* go = GameObject::Create("go", parent->transform());
    // The target is in world space: under this parent, (1, 2, 3) is local ((1-5)/2, 2/2, (3+3)/2)
    // = (-2, 1, 3). A tween that wrote the target as a local position would miss it. The check
    // allows 1e-5 since the conversion can round.
    Tween::Move(go->transform(), {1, 2, 3}, 0.1f);
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_LT(glm::distance(go->transform()->position(), glm::vec3(1, 2, 3)), 1e-5f);
}

TEST_F(TweenTest, RotateAroundTurnsByTheWholeAngle) {
    Transform* t = GameObject::Create("go")->transform();
    // BackOut swings past 90 degrees and returns, so the turn has to come back by the overshoot to
    // finish on the whole angle. 15 frames are 0.25 s, enough for the 0.2 s tween.
    Tween::RotateAround(t, {0, 1, 0}, 90.f, 0.2f).SetEase(Ease::BackOut);
    for (int i = 0; i < 15; ++i) Tick();
    EXPECT_LT(glm::distance(t->forward(), glm::vec3(1, 0, 0)), 1e-5f);
}

enum class Loss { Destroy, DestroyImmediate, DestroyComponent };

class TweenTargetLossTest : public TweenTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(TweenTargetLossTest, TweenDiesSilentlyWithItsTarget) {
    GameObject* go = GameObject::Create("go");
    RectTransform* rt = go->AddComponent<RectTransform>();
    int completions = 0;
    int values = 0;
    // Three tweens cover different targets: the first hangs on the transform, the other two on the
    // RectTransform, with the last one reporting each step through a callback.
    Tween::Move(go->transform(), {5, 5, 5}, 0.2f).OnComplete([&] { ++completions; });
    Tween::MoveAnchored(rt, {1, 1}, 0.2f).OnComplete([&] { ++completions; });
    Tween::Value(rt, 0.f, 1.f, 0.2f, [&values](float) { ++values; }).OnComplete([&] { ++completions; });
    Tick();
    Tick();
    // Taken after two frames, while the tweens are still running, so later growth shows steps made
    // after the loss.
    const int valuesBefore = values;
    switch (GetParam()) {
        case Loss::Destroy:
            Destroy(go);
            break;
        case Loss::DestroyImmediate:
            DestroyImmediate(go);
            break;
        case Loss::DestroyComponent:
            DestroyImmediate(rt);
            break;
    }
    for (int i = 0; i < 30; ++i) Tick();
    // Removing only the RectTransform leaves the object and its transform alive, so the Move tween
    // still completes and counts 1; destroying the whole object ends all three without a callback.
    EXPECT_EQ(completions, GetParam() == Loss::DestroyComponent ? 1 : 0);
    // Destroy is allowed one more value step after the call; the two immediate forms are allowed
    // none.
    EXPECT_LE(values, valuesBefore + (GetParam() == Loss::Destroy ? 1 : 0));
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Losses, TweenTargetLossTest,
                         ::testing::Values(Loss::Destroy, Loss::DestroyImmediate, Loss::DestroyComponent));

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItEnds) {
    Transform* t = GameObject::Create("go")->transform();
    std::vector<float> xs;
    // The 0.25 s delay is about 15 frames, so the 10 frames below, 0.167 s, lie wholly inside it.
    Tween::Move(t, {1, 0, 0}, 0.5f).SetDelay(0.25f);
    for (int i = 0; i < 10; ++i) {
        Tick();
        xs.push_back(t->position().x);
    }
    for (float x : xs) EXPECT_EQ(x, 0.f) << "moved during the delay";
    t->SetPosition({-1, 0, 0});  // moved by something else before the tween begins
    // 18 frames in total are 0.3 s, about 0.05 s into the motion. Starting from -1, the object
    // should have covered only a small part of the way to 1; a start value of 0 taken at creation
    // would put x near or above 0 and fail the -0.5 bound.
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_GT(t->position().x, -1.f);
    EXPECT_LT(t->position().x, -0.5f) << "the tween must start from where the object is when the delay ends";
    // Brings the total to 58 frames, 0.967 s, beyond the 0.75 s that delay and duration take
    // together.
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_EQ(t->position().x, 1.f);
}

TEST_F(TweenTest, UnscaledTimeGoesOnUnderPause) {
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    Tween::Move(a, {1, 0, 0}, 0.2f);
    Tween::Move(b, {1, 0, 0}, 0.2f).SetUnscaledTime(true);
    // With a scale of 0, scaled time stands still, so a must not move at all while b finishes its
    // 0.2 s within the 20 frames, 0.333 s.
    Time::timeScale = 0.f;
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(a->position().x, 0.f);
    EXPECT_EQ(b->position().x, 1.f);
}

TEST_F(TweenTest, CancelSkipsTheCallback) {
    Transform* t = GameObject::Create("go")->transform();
    int completions = 0;
    TweenHandle h = Tween::Move(t, {1, 0, 0}, 0.1f).OnComplete([&] { ++completions; });
    Tick();
    h.Cancel();
    // Together with the first tick this runs past the 0.1 s duration, so a cancelled tween that
    // was still advancing would have called back by now.
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(Tween::IsTweening(t));
}

TEST_F(TweenTest, CallbacksMayStartTweensWhileTheTweensAreAdvancing) {
    GameObject* go = GameObject::Create("go");
    int started = 0;
    int completions = 0;
    // Every value step starts another tween: the list grows while it is being walked.
    Tween::Value(go, 0.f, 1.f, 0.3f, [&](float) {
        ++started;
        Tween::Value(go, 0.f, 1.f, 0.05f, [](float) {}).OnComplete([&completions] { ++completions; });
    });
    Tween::Move(go->transform(), {1, 0, 0}, 0.1f).OnComplete([&] {
        // Adds 50 tweens from a single completion callback, so the list also has to cope with a
        // burst of growth while a finished tween is being handled.
        for (int i = 0; i < 50; ++i) Tween::Scale(go->transform(), glm::vec3(2.f), 0.1f);
    });
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_GT(started, 10);
    // 40 frames are 0.667 s. The outer tween stops starting new ones after about 0.3 s and each of
    // those lasts 0.05 s, so all have time to finish; a lower count means a tween was lost while
    // the list grew.
    EXPECT_EQ(completions, started);
}

}  // namespace
