// Sprite name table.
#include "platform/desktop/UiSprite.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {
namespace {

// Maps sprite names to shape kinds and answers two layout questions about a kind: whether it must
// stay square, and how round its corners are. Several names may share a kind, as "gear" and
// "settings" do. The functions keep no state.
struct UiSpriteName {
    const char* name;
    UiSpriteKind kind;
};

// Names must be lower case here, because Resolve lowers its input before comparing.
constexpr UiSpriteName kUiSpriteNames[] = {
    {"rect", UiSpriteKind::Rect},       {"rounded", UiSpriteKind::Rounded}, {"panel", UiSpriteKind::Rounded},
    {"button", UiSpriteKind::Rounded},  {"circle", UiSpriteKind::Circle},   {"knob", UiSpriteKind::Circle},
    {"coin", UiSpriteKind::Coin},       {"star", UiSpriteKind::Star},       {"gear", UiSpriteKind::Gear},
    {"settings", UiSpriteKind::Gear},   {"bag", UiSpriteKind::Bag},         {"shop", UiSpriteKind::Bag},
    {"arrow", UiSpriteKind::Arrow},     {"pill", UiSpriteKind::Pill},
};

}  // namespace

UiSpriteKind UiSprite::Resolve(std::string_view name) {
    std::string lower(name);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const UiSpriteName& n : kUiSpriteNames)
        if (lower == n.name) return n.kind;
    return UiSpriteKind::Rect;
}

bool UiSprite::IsIcon(UiSpriteKind kind) {
    switch (kind) {
        case UiSpriteKind::Coin:
        case UiSpriteKind::Star:
        case UiSpriteKind::Gear:
        case UiSpriteKind::Bag:
        case UiSpriteKind::Arrow: return true;
        default: return false;
    }
}

float UiSprite::CornerRadius(UiSpriteKind kind, float width, float height) {
    const float shortSide = std::max(0.f, std::min(width, height));
    switch (kind) {
        // A quarter of the short side, so 100x60 gives 15; from a short side of 192 upwards it
        // stays at 48.
        case UiSpriteKind::Rounded: return std::min(shortSide * 0.25f, 48.f);
        case UiSpriteKind::Circle:
        case UiSpriteKind::Pill: return shortSide * 0.5f;
        default: return 0.f;
    }
}

}  // namespace engine
