// Enemy steps: search, charge, attack timer, the kill and the enemy's own death.
#include "level/Enemy.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "squad/Runner.h"

namespace {

glm::vec3 EnemyDirection(const glm::vec3& d) {
    const float len = glm::length(d);
    return len <= 0.00001f ? glm::vec3(0.f) : d / len;
}

// Forward (+z) onto u, upright whenever u is not vertical.
glm::quat EnemyFacing(const glm::vec3& u) {
    const glm::vec3 up(0.f, 1.f, 0.f);
    if (glm::length(glm::cross(u, up)) < 1e-4f) return glm::rotation(glm::vec3(0.f, 0.f, 1.f), u);
    return glm::quatLookAtLH(u, up);
}

}  // namespace

void Enemy::Awake() {
    body_ = gameObject()->GetComponent<engine::Rigidbody>();
}

void Enemy::Update() {
    if (state == State::Dead) return;
    DropLostTarget();
    switch (state) {
        case State::Idle:
            FindTargetRunner();
            break;
        case State::Running:
            GoTowardsTarget();
            break;
        case State::Attacking:
            AttackRunner();
            break;
        case State::Dead:
            return;
    }
    if (state == State::Dead) return;
    // The timer runs from the pick on; a second search in the same frame would find what the
    // first one found, so an enemy that still has no target does not query again.
    if (targetRunner) AttackRunner();
}

bool Enemy::DropLostTarget() {
    if (state != State::Running && state != State::Attacking) return false;
    const Runner* r = targetRunner.Get();
    if (r && !r->IsDead()) return false;
    // Its runner died by something else first (an obstacle) or is gone: chasing an invisible
    // runner, or attacking one that no longer exists, would cost the squad nothing and leave
    // this enemy stuck. It stands and searches again, with a fresh second for the new pick.
    targetRunner = nullptr;
    attackTimer = 0.f;
    ShowFight(0.f);
    if (engine::Rigidbody* b = body_.Get()) b->velocity = glm::vec3(0.f);
    state = State::Idle;
    return true;
}

void Enemy::FindTargetRunner() {
    const auto& hits =
        engine::Physics::OverlapSphere(transform()->position(), detectionDistance, runnersLayer);
    for (engine::Collider* c : hits) {
        Runner* r = c->gameObject()->GetComponent<Runner>();
        // A dead runner's collider is off, but one dying later in this frame may still be listed.
        if (!r || r->IsTargeted() || r->IsDead()) continue;
        r->SetAsTarget();
        targetRunner = r;
        StartMoving();
        return;
    }
}

void Enemy::StartMoving() {
    if (engine::Animator* a = animator.Get()) a->SetInteger("State", 1);
    transform()->SetParent(nullptr, true);
    state = State::Running;
}

void Enemy::GoTowardsTarget() {
    Runner* r = targetRunner.Get();
    if (!r) return;
    const glm::vec3 from = transform()->position();
    const glm::vec3 to = r->transform()->position();
    const glm::vec3 u = EnemyDirection(to - from);
    if (engine::Rigidbody* b = body_.Get()) b->velocity = u * moveSpeed;
    if (u != glm::vec3(0.f)) transform()->SetRotation(EnemyFacing(u));
    if (glm::distance(from, to) < kAttackDistance) SetAttackingState();
}

void Enemy::SetAttackingState() {
    state = State::Attacking;
    if (engine::Rigidbody* b = body_.Get()) b->velocity = glm::vec3(0.f);
    const Runner* r = targetRunner.Get();
    if (r && OnClash.HasHandlers()) OnClash.Invoke(ClashPoint(*r), color(), r->GetColor());
}

glm::vec3 Enemy::ClashPoint(const Runner& runner) const {
    return (transform()->position() + runner.transform()->position()) * 0.5f +
           glm::vec3(0.f, kClashHeight, 0.f);
}

void Enemy::ShowFight(float seconds) {
    engine::MeshRenderer* r = renderer.Get();
    if (!r) return;
    if (seconds <= 0.f && !flashed_) return;
    if (!flashed_) baseColor_ = color();  // before the first flash changes it
    const float share = std::min(1.f, seconds / kAttackSeconds);
    r->transform()->SetLocalRotation(glm::angleAxis(kAttackLeanRadians * share, glm::vec3(1.f, 0.f, 0.f)));
    // A pulse towards white that quickens as the second runs out.
    const float pulse =
        seconds <= 0.f ? 0.f : 0.5f - 0.5f * std::cos(seconds * kFlashPerSecond * (1.f + share) * 6.2831853f);
    const glm::vec4 lit = glm::mix(baseColor_, glm::vec4(1.f), kFlashStrength * pulse);
    r->material()->SetColor(engine::Material::kBaseColor, glm::vec4(glm::vec3(lit), baseColor_.w));
    flashed_ = seconds > 0.f;
}

void Enemy::AttackRunner() {
    // Once this enemy has made its kill it is done, even within the frame of the kill: a second
    // attack would count against a runner that is already dead.
    if (state == State::Dead) return;
    Runner* r = targetRunner.Get();
    if (!r || r->IsDead()) return;
    attackTimer += engine::Time::deltaTime;
    if (state == State::Attacking) ShowFight(attackTimer);
    if (attackTimer < kAttackSeconds) return;
    if (OnPairLost.HasHandlers()) OnPairLost.Invoke(ClashPoint(*r), color(), r->GetColor());
    r->Explode();
    Explode();
    state = State::Dead;
}

glm::vec4 Enemy::color() const {
    if (flashed_) return baseColor_;
    const engine::MeshRenderer* r = renderer.Get();
    if (!r || !r->sharedMaterial) return glm::vec4(1.f);
    return r->sharedMaterial->GetColor(engine::Material::kBaseColor);
}

void Enemy::Explode() {
    if (exploded_) return;
    exploded_ = true;
    if (OnEnemyDied.HasHandlers()) OnEnemyDied.Invoke(transform()->position(), color());
    engine::Destroy(gameObject());
}
