// Focus and minimise events, in any order and repeated, pause the application once as the window
// goes away and resume it once as it comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/WindowPresence.h"

namespace {

TEST(WindowPresence, OnePauseAndOneResumePerAbsence) {
    struct Case {
        const char* name;
        const char* events;   // l: focus lost, g: gained, m: minimised, r: restored
        const char* changes;  // a: went away, b: came back
    } cases[] = {
        {"alt-tab away and back", "lg", "ab"},
        {"minimise and restore with focus", "lmrg", "ab"},
        {"restore comes after the focus", "lmgr", "ab"},
        {"restored but still unfocused", "lmr", "a"},
        {"repeated events tell nothing new", "llggmmrr", "abab"},
        {"a gain while focused is no return", "g", ""},
        {"minimised without a focus event", "mr", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string changes;
        engine::WindowPresence presence([&](bool away) { changes += away ? 'a' : 'b'; });
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'l') presence.FocusLost();
            if (*e == 'g') presence.FocusGained();
            if (*e == 'm') presence.Minimized();
            if (*e == 'r') presence.Restored();
        }
        EXPECT_EQ(changes, c.changes);
    }
}

}  // namespace
