// Material properties, and the shared-versus-own-copy rules of MeshRenderer materials.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/render/MeshRenderer.h"

using namespace engine;

namespace {

// Checks a material on its own first, then through MeshRenderer, where the same Material may be
// drawn by several renderers. Renderer builds an object with a box mesh and hands it the given
// pointer, so passing one pointer twice makes two renderers that share. Calling material() is what
// ends the sharing: it puts a private copy into sharedMaterial, and later writes reach that
// renderer alone. The last test follows family(), the value that tells whether two materials still
// differ in nothing but their base colour.
class MaterialTest : public EngineTest {
  protected:
    MeshRenderer* Renderer(std::shared_ptr<Material> m) {
        auto* r = GameObject::Create("R")->AddComponent<MeshRenderer>();
        r->mesh = Mesh::Box();
        r->sharedMaterial = std::move(m);
        return r;
    }
};

TEST_F(MaterialTest, PropertiesReadBackAndAbsentOnesHaveNeutralValues) {
    Material m("unlit");
    EXPECT_EQ(m.shader(), "unlit");
    EXPECT_FALSE(m.HasColor("_BaseColor"));
    // An absent colour reads as white and an absent float as 0, so only HasColor and HasFloat can
    // tell a missing property from one set to that value.
    EXPECT_EQ(m.GetColor("_BaseColor"), glm::vec4(1.f));
    EXPECT_EQ(m.color(), glm::vec4(1.f));
    EXPECT_FALSE(m.HasFloat("_Gloss"));
    EXPECT_EQ(m.GetFloat("_Gloss"), 0.f);

    m.SetColor("_BaseColor", {0.2f, 0.4f, 0.6f, 1});
    m.SetColor("_RimColor", {1, 1, 0, 1});
    m.SetFloat("_Gloss", 0.75f);
    EXPECT_TRUE(m.HasColor("_BaseColor"));
    EXPECT_EQ(m.color(), glm::vec4(0.2f, 0.4f, 0.6f, 1));
    EXPECT_EQ(m.GetColor("_RimColor"), glm::vec4(1, 1, 0, 1));
    EXPECT_EQ(m.GetFloat("_Gloss"), 0.75f);
    m.SetColor(glm::vec4(0, 0, 0, 1));  // the shortcut writes _BaseColor
    EXPECT_EQ(m.GetColor("_BaseColor"), glm::vec4(0, 0, 0, 1));
    // Three writes went to two names, _BaseColor twice and _RimColor once, so a repeated write
    // replaces its entry instead of adding one.
    EXPECT_EQ(m.colors().size(), 2u);
}

TEST_F(MaterialTest, TransparentShaderIsFlagged) {
    Material m("lit");
    EXPECT_FALSE(m.isTransparent());
    m.SetShader("transparent");
    EXPECT_TRUE(m.isTransparent());
    // The id depends on the shader name and not on the material: two separate materials with the
    // same shader name have equal ids.
    EXPECT_NE(Material("lit").shaderId(), m.shaderId());
    EXPECT_EQ(Material("transparent").shaderId(), m.shaderId());
}

TEST_F(MaterialTest, RecolouringOneRendererLeavesTheOthersAndTheSharedMaterial) {
    auto shared = std::make_shared<Material>("lit", "Squad");
    shared->SetColor({0, 0, 1, 1});
    MeshRenderer* a = Renderer(shared);
    MeshRenderer* b = Renderer(shared);

    Material* own = a->material();
    own->SetColor({1, 0, 0, 1});
    EXPECT_EQ(a->sharedMaterial.get(), own);  // after material(), the renderer draws its copy
    EXPECT_TRUE(a->hasInstanceMaterial());
    // Compares pointers, not contents: b must still hold the very object that was passed in.
    EXPECT_EQ(b->sharedMaterial, shared);
    EXPECT_FALSE(b->hasInstanceMaterial());
    EXPECT_EQ(shared->color(), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(a->material(), own) << "a second call must not copy again";
    EXPECT_EQ(own->name, "Squad (Instance)");
}

TEST_F(MaterialTest, SharedChangesReachEveryRendererStillSharing) {
    auto shared = std::make_shared<Material>();
    MeshRenderer* a = Renderer(shared);
    MeshRenderer* b = Renderer(shared);
    shared->SetColor({0, 1, 0, 1});
    EXPECT_EQ(a->sharedMaterial->color(), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(b->sharedMaterial->color(), glm::vec4(0, 1, 0, 1));
}

TEST_F(MaterialTest, ReplacingSharedMaterialMakesTheNextCopyFromTheNewOne) {
    auto first = std::make_shared<Material>();
    first->SetColor({1, 0, 0, 1});
    auto second = std::make_shared<Material>();
    second->SetColor({0, 1, 0, 1});
    MeshRenderer* r = Renderer(first);
    Material* copyOfFirst = r->material();
    // Assigning the field is enough to end the instance state. The next material() call then
    // copies from second, which is why the new copy is green and not red.
    r->sharedMaterial = second;
    EXPECT_FALSE(r->hasInstanceMaterial());
    Material* copyOfSecond = r->material();
    EXPECT_NE(copyOfSecond, copyOfFirst);
    EXPECT_EQ(copyOfSecond->color(), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(second->color(), glm::vec4(0, 1, 0, 1));
}

TEST_F(MaterialTest, RendererWithoutMaterialGetsAFreshOne) {
    MeshRenderer* r = Renderer(nullptr);
    // With nothing to copy, material() creates a default material and stores it in the renderer,
    // so callers get a usable pointer even when sharedMaterial was null.
    Material* m = r->material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader(), "lit");
    EXPECT_EQ(r->sharedMaterial.get(), m);
}

TEST_F(MaterialTest, FamilyFollowsCopiesUntilTheyDiffer) {
    Material base("lit");
    Material copy(base);
    // The id is unique to each object, while the family is taken over from the source of the copy.
    EXPECT_NE(copy.id(), base.id());
    EXPECT_EQ(copy.family(), base.family());
    copy.SetColor({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(copy.family(), base.family()) << "base colour travels per instance";

    Material floatCopy(base);
    floatCopy.SetFloat("_Gloss", 1.f);
    EXPECT_NE(floatCopy.family(), base.family());

    // A base that changes after copying no longer draws like its old copies.
    Material before(base);
    // The change moves base to a new family. The copy made earlier keeps the old one, and a copy
    // made from now on gets the new one.
    base.SetFloat("_Gloss", 0.25f);
    EXPECT_NE(before.family(), base.family());
    Material after(base);
    EXPECT_EQ(after.family(), base.family());

    // Writing the value it already has changes nothing.
    const uint64_t fam = after.family();
    // 0.25 and "lit" are the values after already took from base, so neither write may give it a
    // new family; otherwise harmless repeated writes would split it from its siblings.
    after.SetFloat("_Gloss", 0.25f);
    after.SetShader("lit");
    EXPECT_EQ(after.family(), fam);
}

}  // namespace
