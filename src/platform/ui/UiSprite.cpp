// Sprite name table: the engine's plain shapes, and whatever names the content registers.
#include "platform/ui/UiSprite.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace engine {
namespace {

// Register and Resolve both pass names through here, so "Rect" and "RECT" share one key.
std::string Lower(std::string_view name) {
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

std::map<std::string, UiSpriteKind, std::less<>> PlainShapes() {
    return {{"rect", UiSpriteKind::Rect},
            {"rounded", UiSpriteKind::Rounded},
            {"circle", UiSpriteKind::Circle},
            {"pill", UiSpriteKind::Pill}};
}

// Built on first call, so a Register that runs during static initialisation still finds the plain
// shapes in place.
std::map<std::string, UiSpriteKind, std::less<>>& Names() {
    static std::map<std::string, UiSpriteKind, std::less<>> names = PlainShapes();
    return names;
}

}  // namespace

void UiSprite::Register(std::string_view name, UiSpriteKind kind) {
    Names()[Lower(name)] = kind;
}

UiSpriteKind UiSprite::Resolve(std::string_view name) {
    const auto& names = Names();
    const auto it = names.find(Lower(name));
    return it == names.end() ? UiSpriteKind::Rect : it->second;
}

void UiSprite::ResetForTests() {
    Names() = PlainShapes();
}

bool UiSprite::IsIcon(UiSpriteKind kind) {
    switch (kind) {
        case UiSpriteKind::Coin:
        case UiSpriteKind::Star:
        case UiSpriteKind::Gear:
        case UiSpriteKind::Bag:
        case UiSpriteKind::Arrow:
            return true;
        default:
            return false;
    }
}

float UiSprite::CornerRadius(UiSpriteKind kind, float width, float height) {
    // A negative size counts as zero, so the radius is never negative.
    const float shortSide = std::max(0.f, std::min(width, height));
    switch (kind) {
        case UiSpriteKind::Rounded:
            // A quarter of the short side: 100 x 40 gives 10. From a short side of 192 on, the cap
            // holds it at 48.
            return std::min(shortSide * 0.25f, 48.f);
        // Half the short side makes the ends semicircles: 100 x 40 gives 20.
        case UiSpriteKind::Circle:
        case UiSpriteKind::Pill:
            return shortSide * 0.5f;
        default:
            return 0.f;
    }
}

}  // namespace engine
