// Text fields: focus by click, typing through the limit and the per-character filter counted in
// code points, Backspace on multi-byte characters, ending the edit, and malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiScene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Utf8.h"

using namespace engine;

namespace {

// Feeds clicks, text and keys to a TextInput through the simulated input and checks its text, its
// label, its focus and the events it sends. MakeField builds the field at this point, so a tap
// here focuses it, and Type and Key then inject input and run a frame for the field to take it.
// The changes and ends lists collect what the field's two events reported, so tests can check both
// the text and how often an event fired.
constexpr glm::vec2 kFieldAt{540.f, 1200.f};

class TextInputTest : public uitest::UiTest {
  protected:
    // The handlers capture this fixture, and a test makes one field, so the two lists hold the
    // events of that field alone.
    TextInput* MakeField() {
        canvas = uitest::MakeCanvas("canvas");
        GameObject* go = uitest::MakeElement("name", canvas, kFieldAt, {600, 120});
        go->AddComponent<Image>();
        auto* field = go->AddComponent<TextInput>();
        GameObject* label = uitest::MakeFullPanel("label", field);
        field->textComponent = label->AddComponent<Text>();
        field->onValueChanged.Connect([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.Connect([this](const std::string& t) { ends.push_back(t); });
        return field;
    }
    // One call is one frame of input however long the string is, which the change counts in the
    // tests rely on.
    static void Type(const std::string& s) {
        Input::InjectText(s);
        uitest::Tick();
    }
    // Press and release are injected before the same frame; the field still acts on the press.
    static void Key(KeyCode k) {
        Input::InjectKeyDown(k);
        Input::InjectKeyUp(k);
        uitest::Tick();
    }
    Canvas* canvas = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(TextInputTest, ClickFocusesAndOnlyAFocusedFieldTakesTyping) {
    TextInput* f = MakeField();
    // Typing without focus is dropped, not kept for later: after the tap the text is Anna with
    // nothing in front.
    Type("ignored");
    EXPECT_EQ(f->text(), "");
    uitest::Tap(kFieldAt);
    EXPECT_TRUE(f->isFocused());
    Type("Ann");
    Type("a");
    EXPECT_EQ(f->text(), "Anna");
    EXPECT_EQ(f->textComponent->text, "Anna");
    EXPECT_EQ(changes, (std::vector<std::string>{"Ann", "Anna"})) << "once per frame of typing";
}

TEST_F(TextInputTest, ReturnOrAPressElsewhereEndsTheEdit) {
    TextInput* f = MakeField();
    uitest::Tap(kFieldAt);
    Type("Bo");
    Key(KeyCode::Return);
    EXPECT_FALSE(f->isFocused());
    Type("x");
    EXPECT_EQ(f->text(), "Bo");

    uitest::Tap(kFieldAt);
    uitest::Tap(kFieldAt);  // a second press on the focused field keeps the focus
    EXPECT_TRUE(f->isFocused());
    // The press alone ends the edit; the release comes after the check.
    uitest::Down({100, 100});
    EXPECT_FALSE(f->isFocused());
    uitest::Up({100, 100});
    // The second edit typed nothing, yet its end is reported too, with the unchanged text.
    EXPECT_EQ(ends, (std::vector<std::string>{"Bo", "Bo"}));
}

// A limit of 0 means no limit. The typed string goes in as one frame of input, and expect is the
// text right after it.
struct LimitCase {
    const char* name;
    int limit;
    std::string typed;
    std::string expect;
};

class TextInputLimitTest : public TextInputTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TextInputLimitTest, LimitCountsCharactersNotBytes) {
    const LimitCase& c = GetParam();
    TextInput* f = MakeField();
    f->characterLimit = c.limit;
    uitest::Tap(kFieldAt);
    Type(c.typed);
    EXPECT_EQ(f->text(), c.expect);
    Type("z");
    // A full field refuses the extra letter: abc with a limit of 3 stays abc. With no limit the z
    // is appended.
    EXPECT_EQ(f->text(), c.limit > 0 && Utf8::Count(c.expect) >= c.limit ? c.expect : c.expect + "z");
}

const LimitCase kLimitCases[] = {
    {"ascii_cut_at_limit", 3, "abcdef", "abc"},
    {"two_byte_letters_count_once", 4, "h\xC3\xA9llo", "h\xC3\xA9ll"},
    {"four_byte_emoji_counts_once", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
     "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    {"exactly_at_limit", 5, "h\xC3\xA9llo", "h\xC3\xA9llo"},
    {"no_limit", 0, "a rather long name", "a rather long name"},
};

// The case's name ends the test's name, so it must be unique and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextInputLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextInputTest, FilterRejectsOrReplacesEachCharacter) {
    TextInput* f = MakeField();
    f->characterLimit = 4;
    std::vector<int> indices;
    // Returning 0 drops the character; another valid character is inserted in place of the typed
    // one, so a (97) becomes A (65).
    f->onValidateInput = [&](const std::string& text, int index, char32_t c) -> char32_t {
        indices.push_back(index);
        if (c >= '0' && c <= '9') return 0;       // no digits
        if (c >= 'a' && c <= 'z') return c - 32;  // shout
        return c;
    };
    uitest::Tap(kFieldAt);
    // The literal is split because a hex escape takes in all hex digits that follow: \xA9 directly
    // before 2 would be read as one longer escape.
    Type(
        "a1\xC3\xA9"
        "2b");
    // The a goes in as A at index 0. The 1 is refused at index 1, so the accented letter is
    // offered index 1 as well; the 2 is refused at index 2, which b then takes.
    EXPECT_EQ(f->text(),
              "A\xC3\xA9"
              "B");
    // Indices are in characters: the accented letter occupies one.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 1, 2, 2}));
    // Three characters are in, so c fills the fourth place as C and d no longer fits.
    Type("cd");
    EXPECT_EQ(f->text(),
              "A\xC3\xA9"
              "BC")
        << "rejected characters do not use up the limit";
}

TEST_F(TextInputTest, FilterReturningAnInvalidCharacterInsertsNothing) {
    TextInput* f = MakeField();
    f->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
        // 0xD800 is a surrogate, which is not a character that UTF-8 can encode.
        return c == 'x' ? 0xD800 : c;
    };
    uitest::Tap(kFieldAt);
    Type("axb");
    EXPECT_EQ(f->text(), "ab");
}

TEST_F(TextInputTest, BackspaceRemovesWholeCharacters) {
    TextInput* f = MakeField();
    uitest::Tap(kFieldAt);
    Type("a\xC3\xA9\xF0\x9F\x98\x80");
    // The emoji is four bytes and the accented letter two, and one press removes either of them
    // whole.
    Key(KeyCode::Backspace);
    EXPECT_EQ(f->text(), "a\xC3\xA9");
    Key(KeyCode::Backspace);
    EXPECT_EQ(f->text(), "a");
    Key(KeyCode::Backspace);
    Key(KeyCode::Backspace);  // on empty text: nothing, no change event
    EXPECT_EQ(f->text(), "");
    // One change for the typed text and three for the removals.
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(TextInputTest, MalformedAndControlInputIsDropped) {
    TextInput* f = MakeField();
    uitest::Tap(kFieldAt);
    // A stray continuation byte, an overlong '/', a surrogate, a truncated sequence, a tab.
    Type(
        std::string("a\x80"
                    "b\xC0\xAF"
                    "c\xED\xA0\x80"
                    "d\t\xE2\x82"));
    EXPECT_EQ(f->text(), "abcd");
    // Text set from code is cleaned as well: the byte 0xFF cannot occur in UTF-8.
    f->SetText(std::string("x\xFFy"));
    EXPECT_EQ(f->text(), "xy");
}

TEST_F(TextInputTest, SetTextAppliesTheLimitAndNonInteractableFieldCannotFocus) {
    TextInput* f = MakeField();
    f->characterLimit = 3;
    // Four letters of two bytes; the limit of 3 leaves six bytes and no half character.
    f->SetText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(f->text(), "\xC3\xA9\xC3\xA9\xC3\xA9");
    f->SetTextWithoutNotify("ok");
    // The single change comes from SetText above.
    EXPECT_EQ(changes.size(), 1u);

    f->interactable = false;
    uitest::Tap(kFieldAt);
    EXPECT_FALSE(f->isFocused());
}

TEST_F(TextInputTest, FocusedFieldLosesFocusQuietlyWhenDeactivated) {
    TextInput* f = MakeField();
    uitest::Tap(kFieldAt);
    f->gameObject()->SetActive(false);
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(EventSystem::focused(), nullptr);
    f->gameObject()->SetActive(true);
    // Activating the field again does not bring the focus back, so this goes nowhere.
    Type("q");
    EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(ends.empty());
}

// An input method's text still being composed shows after the text without being part of it,
// is replaced by what it commits, and goes with the focus.
TEST_F(TextInputTest, CompositionShowsAfterTheTextUntilCommittedOrTheFocusGoes) {
    TextInput* f = MakeField();
    f->characterLimit = 4;
    uitest::Tap(kFieldAt);
    Type("ab");
    Input::SetComposition("\xE3\x81\x8B");  // か being composed
    uitest::Tick();
    EXPECT_EQ(f->text(), "ab");
    EXPECT_EQ(f->textComponent->text, "ab\xE3\x81\x8B");
    EXPECT_EQ(changes.size(), 1u) << "composing is not a change of the text";

    // The composition is emptied before the committed text is typed, so the label shows the commit
    // once with nothing after it.
    Input::SetComposition("");
    Type("\xE6\xBC\xA2");  // committed as 漢
    EXPECT_EQ(f->text(), "ab\xE6\xBC\xA2");
    EXPECT_EQ(f->textComponent->text, f->text());

    Input::SetComposition("x");
    uitest::Tick();
    uitest::Tap({100.f, 100.f});  // a press elsewhere ends the edit
    EXPECT_FALSE(f->isFocused());
    // The composed x has left the label without ever joining the text.
    EXPECT_EQ(f->textComponent->text, f->text());
    Input::SetComposition("");
}

// A paste arrives as typing: line breaks and tabs dropped, the filter and the limit applied.
TEST_F(TextInputTest, APasteGoesThroughTheFilterAndTheLimit) {
    TextInput* f = MakeField();
    f->characterLimit = 6;
    f->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t { return c == '_' ? 0 : c; };
    uitest::Tap(kFieldAt);
    Type("an_n\r\nbo\tbby");
    // an_n gives ann, the line break goes, bo makes five, the tab goes, and the first b of bby
    // reaches the limit of 6.
    EXPECT_EQ(f->text(), "annbob");
}

}  // namespace
