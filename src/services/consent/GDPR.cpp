// The acceptance goes to the store with the frame's save (its writer thread), like every saved value.
#include "services/consent/GDPR.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

bool GDPR::IsAccepted() {
    // A missing key reads as 0, which differs from kAccepted, so a first run counts as not
    // accepted.
    return engine::PlayerPrefs::GetInt(kKey, 0) == kAccepted;
}

std::string GDPR::TitleFor(const std::string& gameName) {
    return gameName + " GDPR";
}

std::string GDPR::ConsentFor(const std::string& gameName) {
    // The name goes in twice, as the party asking for consent and as the owner of the policy.
    return "I hereby consent to " + gameName +
           "'s processing of my personal data to personalize and improve the game and serving targeted "
           "advertisements in the game through advertising networks and their partners based on my personal "
           "preferences.\n\n\nBy clicking the OK button, I confirm that I have read and agreed with " +
           gameName + "'s Privacy Policy and I confirm that my age is greater than 13.";
}

void GDPR::Start() {
    if (IsAccepted())
        engine::Destroy(gameObject());
    else if (auto* canvas = gameObject()->GetComponent<engine::Canvas>())
        canvas->SetEnabled(true);
    // Reached on the accepted path too, which relies on Destroy leaving the object usable until
    // later in the frame.
    UpdateTexts();
}

void GDPR::UpdateTexts() {
    engine::Log::Info("consent panel of " + gameName);
    if (engine::Text* title = titleText.Get()) title->text = TitleFor(gameName);
    if (engine::Text* consent = consentText.Get()) consent->text = ConsentFor(gameName);
}

void GDPR::ClosePanel() {
    // Stored before the panel goes, so the next Start finds the value and leaves the canvas
    // disabled.
    engine::PlayerPrefs::SetInt(kKey, kAccepted);
    engine::Destroy(gameObject());
}
