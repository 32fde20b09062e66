// The Spotify settings section over the fixture service: no store, no section; the client id
// is saved as typed and locked while signed in; "Sign In" follows the id and the running
// sign-in; "Sign Out" returns to the signed-out row and keeps the last failure's text.
#include "FaceplateTestSupport.h"

#include "spotify/MockSpotifyService.h"
#include "spotify/SpotifyStore.h"
#include "tests/spotify/SpotifyRig.h"
#include "ui/Settings/SpotifySettingsModel.h"
#include "ui/Settings/SpotifySettingsSection.h"
#include "tests/support/SpotifyStoreSeed.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tw;
using tw::test::FaceplateRig;

namespace {
QPushButton *button(QWidget &section, const QString &text)
{
    for (QPushButton *b : section.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST(SpotifySettingsSection, SignInAndOutThroughTheControls)
{
    EXPECT_TRUE(SpotifySettingsSection(nullptr).isHidden());

    FaceplateRig rig;
    auto service = std::make_shared<MockSpotifyService>(false, [] { return std::nullopt; });
    SpotifyStore spotify(rig.store(), service);
    SpotifySettingsSection section(&spotify);
    section.show();
    auto *field = section.findChild<QLineEdit *>();
    QPushButton *signIn = button(section, QStringLiteral("Sign In"));
    QPushButton *signOut = button(section, QStringLiteral("Sign Out"));
    ASSERT_TRUE(field && signIn && signOut);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Client ID"));

    field->clear();
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_EQ(spotify.clientID(), QStringLiteral("   ")) << "saved as typed";
    EXPECT_FALSE(signIn->isEnabled());
    test::seed(spotify).setSettingsMessage(QStringLiteral("Sign-in was cancelled."));

    // A screen reader sets the whole text; that is saved as typing is.
    QAccessible::queryAccessibleInterface(field)->setText(QAccessible::Value, QStringLiteral("\n"));
    EXPECT_EQ(spotify.clientID(), QStringLiteral("\n"));
    EXPECT_TRUE(signIn->isEnabled()) << "a line break alone is not trimmed away";
    signIn->click();
    ASSERT_TRUE(QTest::qWaitFor([&spotify] { return spotify.isSignedIn() && !spotify.signingIn(); }, 3000));
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(signOut->isVisible());
    EXPECT_FALSE(signIn->isVisible());
    EXPECT_EQ(spotify.settingsMessage(), std::nullopt) << "a sign-in clears the last failure";

    test::seed(spotify).setSettingsMessage(QStringLiteral("Earlier failure."));
    signOut->click();
    EXPECT_FALSE(spotify.isSignedIn());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(signIn->isVisible());
    EXPECT_FALSE(signOut->isVisible());
    auto shown = [&section](const QString &text) {
        for (QLabel *label : section.findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shown(QStringLiteral("Earlier failure."))) << "sign-out leaves the message";
}

TEST(SpotifySettingsSection, CancelEndsAWaitingSignInAndSignInStartsAgain)
{
    // The real sign-in against the loopback stand-in, with a browser that opens the page and
    // never hands back (the link handler missing, the tab closed).
    FaceplateRig rig;
    test::SpotifyRig web;
    web.browser.stayQuiet = true;
    SpotifyStore spotify(rig.store(), web.service());
    spotify.setClientID(test::kStandInClientID);
    SpotifySettingsSection section(&spotify);
    section.show();
    QPushButton *signIn = button(section, QStringLiteral("Sign In"));
    QPushButton *cancel = button(section, QStringLiteral("Cancel"));
    ASSERT_TRUE(signIn && cancel);
    EXPECT_FALSE(cancel->isVisible()) << "no Cancel without a sign-in";

    signIn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.webAuth->isWaiting(); }, 3000));
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(section.findChild<QProgressBar *>()->isVisible());

    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spotify.signingIn(); }, 2000)) << "the sign-in still waits";
    EXPECT_EQ(spotify.settingsMessage(), QStringLiteral("Sign-in was cancelled."));
    EXPECT_TRUE(signIn->isEnabled());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(section.findChild<QProgressBar *>()->isVisible());

    web.browser.stayQuiet = false;
    signIn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spotify.isSignedIn() && !spotify.signingIn(); }, 5000));
    EXPECT_EQ(spotify.settingsMessage(), std::nullopt);
    EXPECT_FALSE(cancel->isVisible());
}

// "Sign In" without a client id is disabled and says why, on screen and to a screen reader, in
// the words a sign-in without one ends with; while a sign-in runs it says that one runs.
TEST(SpotifySettingsSection, SignInSaysWhyItIsDisabled)
{
    FaceplateRig rig;
    test::SpotifyRig web;
    web.browser.stayQuiet = true;
    SpotifyStore spotify(rig.store(), web.service());
    SpotifySettingsSection section(&spotify);
    section.show();
    QPushButton *signIn = button(section, QStringLiteral("Sign In"));
    auto *hint = section.findChild<QLabel *>(QStringLiteral("spotifyClientIDHint"));
    ASSERT_TRUE(signIn && hint);
    const QString noID = SpotifyError::noClientID().errorDescription();
    EXPECT_EQ(noID, QStringLiteral("Add your Spotify Client ID in Settings."));
    const struct {
        const char *what;
        QString clientID;
        bool enabled;
        QString reason;
    } cases[] = {
        {"empty", QString(), false, noID},
        {"spaces and tabs", QStringLiteral(" \t "), false, noID},
        {"a line break (sent, and refused by the service)", QStringLiteral("\n"), true, QString()},
        {"an id", test::kStandInClientID, true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        spotify.setClientID(c.clientID);
        EXPECT_EQ(signIn->isEnabled(), c.enabled);
        EXPECT_EQ(hint->isVisible(), !c.reason.isEmpty());
        EXPECT_EQ(hint->text(), c.reason);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(signIn)->text(QAccessible::Description), c.reason);
    }

    signIn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.webAuth->isWaiting(); }, 3000));
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(signIn)->text(QAccessible::Description),
              QString::fromUtf8(kSignInUnderWayText));
    spotify.cancelSignIn();
}

// A browser that does not open the sign-in page: the section says so and offers the page's
// address to copy while the sign-in waits; that address, opened by hand, signs in, and the
// offer goes with the sign-in.
TEST(SpotifySettingsSection, ABrowserThatDoesNotOpenLeavesTheAddressToCopy)
{
    FaceplateRig rig;
    test::SpotifyRig web;
    web.browser.failAfterStarting = true;
    SpotifyStore spotify(rig.store(), web.service());
    // As start-up joins them.
    QObject::connect(web.webAuth.get(), &SystemSpotifyWebAuth::browserDidNotOpen, &spotify,
                     &SpotifyStore::offerSignInAddress);
    spotify.setClientID(test::kStandInClientID);
    SpotifySettingsSection section(&spotify);
    section.show();
    auto *notice = section.findChild<QLabel *>(QStringLiteral("spotifyBrowserNotice"));
    auto *address = section.findChild<QLineEdit *>(QStringLiteral("spotifySignInAddress"));
    QPushButton *copy = button(section, QStringLiteral("Copy Address"));
    ASSERT_TRUE(notice && address && copy);
    EXPECT_FALSE(notice->isVisible() || address->isVisible() || copy->isVisible());

    button(section, QStringLiteral("Sign In"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return address->isVisible(); }, 3000));
    ASSERT_EQ(web.browser.opened.size(), 1);
    const QString page = web.browser.opened.first().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QString::fromUtf8(kBrowserDidNotOpenText));
    EXPECT_EQ(address->text(), page);
    EXPECT_TRUE(address->isReadOnly());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(address)->text(QAccessible::Name), QStringLiteral("Sign-in address"));
    EXPECT_TRUE(spotify.signingIn()) << "the sign-in still waits for the page";
    EXPECT_TRUE(button(section, QStringLiteral("Cancel"))->isVisible());

    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
    web.browser.follow(QUrl(QGuiApplication::clipboard()->text()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spotify.isSignedIn() && !spotify.signingIn(); }, 5000));
    EXPECT_FALSE(notice->isVisible() || address->isVisible() || copy->isVisible());
    EXPECT_EQ(spotify.signInAddress(), std::nullopt);

    // An offer with no sign-in under way is not taken.
    spotify.offerSignInAddress(QUrl(page));
    EXPECT_EQ(spotify.signInAddress(), std::nullopt);
}
