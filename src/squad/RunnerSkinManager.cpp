// Skin choice, run animation and the saved skin of one runner.
#include "squad/RunnerSkinManager.h"

#include <algorithm>

#include "game_flow/ShopManager.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/storage/PlayerPrefs.h"

void RunnerSkinManager::Awake() {
    Register();
    LoadData();
}

void RunnerSkinManager::OnDestroy() {
    Unregister();
}

// One handler per runner would make every subscription scan all the others: a gate that
// multiplies a large squad would stall the frame. The list is swap-removed, so its order is
// not creation order; nothing depends on the order in which runners are re-skinned.
void RunnerSkinManager::Register() {
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<int>(live_.size());
    live_.push_back(this);
    if (!shopConnection_.IsValid())
        shopConnection_ = Quillo::ShopManager::onItemSelected.Connect(&RunnerSkinManager::OnShopItemSelected);
}

void RunnerSkinManager::Unregister() {
    if (liveIndex_ < 0) return;
    RunnerSkinManager* last = live_.back();
    live_[static_cast<size_t>(liveIndex_)] = last;
    last->liveIndex_ = liveIndex_;
    live_.pop_back();
    liveIndex_ = -1;
    if (live_.empty()) {
        Quillo::ShopManager::onItemSelected.Disconnect(shopConnection_);
        shopConnection_ = engine::EventConnection();
    }
}

void RunnerSkinManager::OnShopItemSelected(int itemIndex) {
    // By index, re-reading the size: a skin change may wake components that create or
    // destroy runners, and no pointer is held across that.
    for (size_t i = 0; i < live_.size(); ++i) live_[i]->SetSkin(itemIndex);
}

void RunnerSkinManager::Start() {
    SetSkin(currentSkinIndex);
}

int RunnerSkinManager::skinCount() const {
    const engine::GameObject* parent = skinsParent.Get();
    if (!parent) return 0;
    const int listed = skinsListed_ ? static_cast<int>(skins_.size()) : parent->transform()->childCount();
    return buildSkin ? std::max(listed, builtSkinLimit) : listed;
}

std::vector<engine::Ref<engine::GameObject>>& RunnerSkinManager::Skins() {
    if (skinsListed_) return skins_;
    skinsListed_ = true;
    if (engine::GameObject* parent = skinsParent.Get()) {
        engine::Transform* children = parent->transform();
        for (int k = 0; k < children->childCount(); ++k)
            skins_.emplace_back(children->GetChild(k)->gameObject());
    }
    return skins_;
}

engine::GameObject* RunnerSkinManager::Skin(int skinIndex, bool build) {
    std::vector<engine::Ref<engine::GameObject>>& skins = Skins();
    const auto k = static_cast<size_t>(skinIndex);
    if (k < skins.size() && skins[k].Get()) return skins[k].Get();
    engine::GameObject* parent = skinsParent.Get();
    if (!build || !buildSkin || !parent || skinIndex < 0 || skinIndex >= skinCount()) return nullptr;
    const size_t firstNew = skinsRenderers.size();
    engine::GameObject* made = buildSkin(parent->transform(), skinIndex, skinsRenderers);
    if (renderersHidden_) {
        for (size_t i = firstNew; i < skinsRenderers.size(); ++i)
            if (engine::MeshRenderer* renderer = skinsRenderers[i].Get()) renderer->SetEnabled(false);
    }
    if (skins.size() <= k) skins.resize(k + 1);
    skins[k] = made;
    return made;
}

int RunnerSkinManager::ValidSkin(int skinIndex) const {
    return skinIndex >= 0 && skinIndex < skinCount() ? skinIndex : 0;
}

void RunnerSkinManager::SetSkin(int skinIndex) {
    currentSkinIndex = ValidSkin(skinIndex);
    Skin(currentSkinIndex, true);
    const std::vector<engine::Ref<engine::GameObject>>& skins = Skins();
    for (size_t k = 0; k < skins.size(); ++k)
        if (engine::GameObject* skin = skins[k].Get())
            skin->SetActive(static_cast<int>(k) == currentSkinIndex);
    SaveData();
}

void RunnerSkinManager::SetAnimationState(int state) {
    engine::GameObject* skin = Skin(currentSkinIndex, false);
    if (!skin) return;
    const auto k = static_cast<size_t>(currentSkinIndex);
    if (animators_.size() <= k) animators_.resize(k + 1);
    engine::Animator* animator = animators_[k].Get();
    if (!animator) {
        animator = skin->GetComponentInChildren<engine::Animator>(true);
        animators_[k] = animator;
    }
    if (animator) animator->SetInteger("State", state);
}

void RunnerSkinManager::StartRunning() {
    SetAnimationState(1);
}

void RunnerSkinManager::StopRunning() {
    SetAnimationState(0);
}

void RunnerSkinManager::DisableRenderer() {
    renderersHidden_ = true;
    for (const auto& r : skinsRenderers)
        if (engine::MeshRenderer* renderer = r.Get()) renderer->SetEnabled(false);
}

glm::vec4 RunnerSkinManager::GetColor() const {
    // Read through the shared material: asking for the renderer's own copy would split it off
    // the squad colour the colouriser writes.
    const engine::MeshRenderer* first = skinsRenderers.empty() ? nullptr : skinsRenderers.front().Get();
    if (!first || !first->sharedMaterial) return glm::vec4(1.f);
    return first->sharedMaterial->GetColor(engine::Material::kBaseColor);
}

void RunnerSkinManager::SaveData() {
    engine::PlayerPrefs::SetInt(kSkinKey, currentSkinIndex);
}

// Kept as stored: the skins may not be wired yet when this runs, so the index is checked where
// it is used.
void RunnerSkinManager::LoadData() {
    currentSkinIndex = engine::PlayerPrefs::GetInt(kSkinKey, 0);
}
