// The ads' building blocks.
#include "platform/ads/AdUiParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/TextTrim.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Utf8.h"

namespace engine::adui {
namespace {

constexpr glm::vec4 kOutline{0.02f, 0.03f, 0.08f, 0.6f};
constexpr glm::vec2 kOutlineDistance{3.f, -3.f};
constexpr glm::vec4 kPressedTint{0.8f, 0.8f, 0.8f, 1.f};
constexpr float kLineHeight = 1.25f;  // of the type size, with room for the outline
// Must stay below 1, or the loop in FitWrapped would not shrink the type and might never end.
constexpr float kFitStep = 0.9f;

// Lines a greedy break at spaces makes of `text` at `size` within `width`; a word wider than
// the width on its own (an ad unit id) counts as never fitting, so the type shrinks for it.
constexpr int kNeverFits = 1 << 20;
// With width 100, a space of 5 and words of 60, 30 and 40, the first two make 95 and share a line;
// the third would make 140, so it starts line two and the result is 2. Empty text still counts as
// one line.
int WrappedLines(std::string_view text, float size, float width) {
    const float space = TextMeasure::Width(" ", size);
    int lines = 1;
    float line = 0.f;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const float word = TextMeasure::Width(text.substr(at, end - at), size);
        // At size 1 this many lines would stand about 1.3 million units high, so FitWrapped's
        // height test fails for any real box.
        if (word > width) return kNeverFits;
        if (line > 0.f && line + space + word > width) {
            ++lines;
            line = word;
        } else {
            line += (line > 0.f ? space : 0.f) + word;
        }
        at = end + 1;
    }
    return lines;
}

// Dark text needs no outline; a light one would be lost on a light creative without it.
bool IsLight(const glm::vec4& color) {
    // Weighted brightness, alpha left out. White gives 1 and is light; (0.11, 0.44, 0.85) gives
    // about 0.39 and is dark.
    return 0.299f * color.x + 0.587f * color.y + 0.114f * color.z > 0.5f;
}

}  // namespace

Canvas* RootCanvas(const std::string& name, int sortingOrder) {
    GameObject* root = GameObject::Create(name);
    root->inStateHash = false;
    DontDestroyOnLoad(root);
    root->AddComponent<RectTransform>()->Stretch();
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

GameObject* Element(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pos,
                    glm::vec2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    // Both anchors are one point, so sizeDelta is the element's own size and does not grow with
    // the parent.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
}

GameObject* Stretched(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>()->Stretch();
    return go;
}

Image* Shape(GameObject* go, const char* sprite, const glm::vec4& color, bool takesPointer) {
    auto* image = go->AddComponent<Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = takesPointer;
    return image;
}

Text* Label(GameObject* go, const std::string& text, float size, const glm::vec4& color) {
    auto* label = go->AddComponent<Text>();
    label->text = text;
    label->fontSize = size;
    label->maxSize = size;
    label->bold = true;
    label->color = color;
    label->effect = IsLight(color) ? TextEffect::Outline : TextEffect::None;
    label->effectColor = kOutline;
    label->effectDistance = kOutlineDistance;
    label->raycastTarget = false;  // never takes the press from the button under it
    return label;
}

Button* Pressable(GameObject* go) {
    auto* button = go->AddComponent<Button>();
    button->pressedColor = kPressedTint;
    return button;
}

float FitWrapped(std::string_view text, float maxSize, float minSize, glm::vec2 box) {
    float size = maxSize;
    // The next size is tested before it is taken, so the result never drops under minSize unless
    // maxSize was already below it. From 20 with a minimum of 15 it can go to 18 and 16.2, but not
    // to 14.58. The text may still overflow at the last size, and the caller gets no sign of it.
    while (size * kFitStep >= minSize && WrappedLines(text, size, box.x) * size * kLineHeight > box.y)
        size *= kFitStep;
    return size;
}

std::string FitLine(std::string_view text, float size, float width) {
    if (TextMeasure::Width(text, size) <= width) return std::string(text);
    constexpr std::string_view kEllipsis = "...";
    // Cutting whole code points, not bytes, keeps a multi-byte character from being split.
    std::vector<char32_t> points = Utf8::Decode(text);
    while (!points.empty()) {
        points.pop_back();
        std::string cut;
        for (char32_t cp : points) Utf8::Append(cut, cp);
        // Trimmed before the dots go on, so a cut after a space reads "Play..." and not "Play
        // ...".
        cut = std::string(TrimSpace(cut));
        cut += kEllipsis;
        if (TextMeasure::Width(cut, size) <= width) return cut;
    }
    // Reached when even the bare "..." is wider than the width, so a caller must accept an empty
    // string for non-empty text.
    return {};
}

std::string CleanText(std::string_view text, int maxChars) {
    return Utf8::Truncate(text, maxChars);  // drops malformed bytes too
}

glm::vec4 CleanColor(const glm::vec4& color, const glm::vec4& fallback) {
    // Checked before the clamp, since clamping does not reliably remove a NaN. One bad channel
    // rejects the whole colour, and the fallback is returned as given, unclamped.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(color[i])) return fallback;
    return glm::clamp(color, glm::vec4(0.f), glm::vec4(1.f));
}

}  // namespace engine::adui
