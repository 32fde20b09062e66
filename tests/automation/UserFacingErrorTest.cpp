// Every error family reads the same in every place that shows a failure: the one rule in
// platform/, the intents' failure (D-Bus, tonewickctl) and the API controller (settings window).

#include "automation/APIController.h"
#include "automation/IntentError.h"
#include "automation/IntentFailure.h"
#include "macaudio/RAOPError.h"
#include "macaudio/VolumeSafetyError.h"
#include "platform/UserFacingError.h"
#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/KeychainError.h"
#include "ReceiverAPI/SceneStore.h"
#include "receiver/TransportError.h"
#include "receiver/YXCError.h"
#include "spotify/SpotifyError.h"
#include "store/StoreErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tw {
namespace {

// The error sits in an exception_ptr because the rows share no base class: one of them is a plain
// int. The family is only the label that a failed check prints.
struct Case {
    const char *family;
    std::exception_ptr error;
    QString sentence;
};

TEST(UserFacingError, EveryFamilyShowsItsSentenceWherever)
{
    // Most rows spell out the sentence. The spotify and airplay rows take it from the error's own
    // errorDescription(), so they check that the places agree with it, not what it says.
    // KeychainError(7, {}) covers a missing message, which has to read "unknown".
    const Case cases[] = {
        {"receiver", std::make_exception_ptr(YXCError::readOnlyBlocked(QStringLiteral("/v1/main/setVolume"))),
         QStringLiteral("Read-only mode blocked /v1/main/setVolume.")},
        {"transport", std::make_exception_ptr(TransportError::timedOut()), QStringLiteral("The request timed out.")},
        {"store", std::make_exception_ptr(ReceiverStoreError::deviceMismatch()),
         QStringLiteral("The saved address belongs to another receiver.")},
        {"api", std::make_exception_ptr(APIError(404, QStringLiteral("scene_not_found"), QStringLiteral("Gone."))),
         QStringLiteral("Gone.")},
        {"keychain", std::make_exception_ptr(KeychainError(7, {})), QStringLiteral("Keychain error 7: unknown")},
        {"scenes", std::make_exception_ptr(SceneStoreError(QStringLiteral("The scene file is damaged."))),
         QStringLiteral("The scene file is damaged.")},
        {"spotify", std::make_exception_ptr(SpotifyError::rateLimited(3)), SpotifyError::rateLimited(3).errorDescription()},
        {"intent", std::make_exception_ptr(IntentError::notReady()),
         QStringLiteral("Tonewick is still starting. Try again in a moment.")},
        {"airplay", std::make_exception_ptr(RAOPError::closedByReceiver()),
         RAOPError::closedByReceiver().errorDescription()},
        {"volume check", std::make_exception_ptr(VolumeSafetyError::stillTooLoud(40, 30)),
         QStringLiteral("The receiver raised its volume to 40 and did not come back to 30. No audio was sent.")},
        {"other", std::make_exception_ptr(std::runtime_error("plain text")), QStringLiteral("plain text")},
        {"not an exception", std::make_exception_ptr(42), QStringLiteral("An unknown error occurred.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.family);
        // Needed for the rows whose sentence is computed: if errorDescription() came back empty,
        // the comparisons below could pass with nothing to show.
        EXPECT_FALSE(c.sentence.isEmpty());
        EXPECT_EQ(errorDescription(c.error), c.sentence);
        EXPECT_EQ(describeIntentFailure(c.error).sentence, c.sentence);
        EXPECT_EQ(APIController::message(c.error), c.sentence);
    }
    // A null exception_ptr must not be rethrown (undefined behaviour), so errorDescription has to
    // catch this case before it looks at the error's type.
    EXPECT_EQ(errorDescription(std::exception_ptr()), QStringLiteral("An unknown error occurred."));
}

// what() returns bare bytes with no encoding attached, so the test decodes them as UTF-8 and
// compares the result with the QString the error gives.
TEST(UserFacingError, WhatIsTheSentenceInUtf8)
{
    const YXCError invalid = YXCError::invalidHost(QStringLiteral("bad host"));
    EXPECT_EQ(QString::fromUtf8(invalid.what()), invalid.errorDescription());
    const KeychainError keychain(-25300, QStringLiteral("not found"));
    EXPECT_EQ(QString::fromUtf8(keychain.what()), keychain.description());
    // Through the base reference the static type is lost; the full sentence, with its code -25300,
    // must still come out.
    const std::exception &asBase = keychain;
    EXPECT_EQ(errorDescription(asBase), QStringLiteral("Keychain error -25300: not found"));
}

} // namespace
} // namespace tw
