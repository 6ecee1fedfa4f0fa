// Colouring and labelling one bonus stair.
#include "bonus/BonusStair.h"

#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"

void BonusStair::Configure(const glm::vec4& stairColor, const std::string& bonusString) {
    // The stair's own material copy: the template's shared one must keep its colour for the
    // other stairs.
    if (engine::MeshRenderer* r = stairRenderer.Get()) r->material()->SetColor(stairColor);
    if (engine::Text3D* t = bonusText.Get()) t->text = bonusString;
}

void BonusStair::StandLabelOnTread() {
    if (engine::Text3D* t = bonusText.Get()) t->transform()->SetLocalPosition(treadLabelPosition);
}

void BonusStair::SetShown(bool shown) {
    if (engine::MeshRenderer* r = stairRenderer.Get()) r->SetEnabled(shown);
    if (engine::Text3D* t = bonusText.Get()) t->SetEnabled(shown);
}
