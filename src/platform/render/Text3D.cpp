// The live 3D text list.
#include "platform/render/Text3D.h"

#include <algorithm>

namespace engine {

namespace {
// Never destroyed: components still alive at process exit unlist themselves from it.
std::vector<Text3D*>& Text3DLiveList() {
    static auto* list = new std::vector<Text3D*>();
    return *list;
}
}  // namespace

const std::vector<Text3D*>& Text3D::Live() {
    return Text3DLiveList();
}

void Text3D::OnEnable() {
    if (std::find(Text3DLiveList().begin(), Text3DLiveList().end(), this) == Text3DLiveList().end())
        Text3DLiveList().push_back(this);
}
void Text3D::OnDisable() {
    Text3DLiveList().erase(std::remove(Text3DLiveList().begin(), Text3DLiveList().end(), this),
                           Text3DLiveList().end());
}
Text3D::~Text3D() {
    OnDisable();
}

}  // namespace engine
