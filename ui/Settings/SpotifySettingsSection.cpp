/*
 * Lets the user enter a client ID, sign in to Spotify or out of it, cancel a sign-in under way and
 * copy its address. The constructor makes the controls once; refresh() then shows, hides and
 * enables them from a single SpotifySettingsState. Clicks on the sign-in, sign-out and cancel
 * buttons and edits of the ID only call the store, and the change signals of the store and of the
 * client ID setting lead back to refresh(). Without a store the section hides itself and connects
 * nothing.
 */
#include "ui/Settings/SpotifySettingsSection.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/Settings/SettingsForm.h"
#include "ui/Settings/SpotifySettingsModel.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {
// QLabel guesses by default whether a text is markup. Fixing the format shows a user name such as
// <b>x</b> letter for letter.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

SpotifySettingsSection::SpotifySettingsSection(SpotifyStore *store, QWidget *parent)
    : QGroupBox(tr("Spotify"), parent), store_(store)
{
    clientID_ = new QLineEdit(this);
    clientID_->setAccessibleName(tr("Client ID"));
    signedInCaption_ = plainLabel(tr("Signed in as"), this);
    signedInAs_ = plainLabel({}, this);
    signIn_ = new QPushButton(tr("Sign In"), this);
    signOut_ = new QPushButton(tr("Sign Out"), this);
    progress_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator, as a sign-in has no measurable progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(60, 8);
    progress_->setAccessibleName(tr("Signing in"));
    cancel_ = new QPushButton(tr("Cancel"), this);
    hint_ = footnoteLabel(this, QStringLiteral("spotifyClientIDHint"));
    browserNotice_ = footnoteLabel(this, QStringLiteral("spotifyBrowserNotice"));
    browserNotice_->setText(QString::fromUtf8(kBrowserDidNotOpenText));
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("spotifySignInAddress"));
    // Read-only rather than disabled, so the address can still be selected and copied by hand.
    address_->setReadOnly(true);
    address_->setAccessibleName(tr("Sign-in address"));
    copyAddress_ = new QPushButton(tr("Copy Address"), this);
    message_ = footnoteLabel(this, QStringLiteral("spotifyMessage"));

    auto *form = new QFormLayout;
    form->addRow(plainLabel(tr("Client ID"), this), clientID_);
    form->addRow(signedInCaption_, signedInAs_);
    auto *buttons = new QHBoxLayout;
    // The four share one row, and refresh() hides those that do not apply; hidden widgets take no
    // room, so the rest move up to the left.
    buttons->addWidget(signIn_);
    buttons->addWidget(signOut_);
    buttons->addWidget(progress_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(address_, 1);
    addressRow->addWidget(copyAddress_);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addLayout(buttons);
    column->addWidget(hint_);
    column->addWidget(browserNotice_);
    column->addLayout(addressRow);
    column->addWidget(message_);

    // The handlers below use store_ without a check, so this return has to come before the first
    // of them is connected.
    if (!store_) {
        hide();
        return;
    }
    // Filled in before textChanged is connected, so loading the ID does not save it again.
    clientID_->setText(store_->clientID());
    // Every change is saved at once, also one a screen reader makes by setting the whole text;
    // the saved value comes back equal and stops there.
    connect(clientID_, &QLineEdit::textChanged, this, [this](const QString &text) { store_->setClientID(text); });
    connect(&store_->receiver().settings(), &AppSettings::spotifyClientIDChanged, this, [this] {
        // While the user types, the saved ID already equals the text. Setting it again would move
        // the cursor to the end, which would disturb an edit in the middle.
        if (clientID_->text() != store_->clientID())
            clientID_->setText(store_->clientID());
        // Needed even if the text is the same: an ID that becomes blank, such as three spaces,
        // disables "Sign In" and brings up the hint.
        refresh();
    });
    // Started detached, so the click returns at once; the progress and the outcome arrive through
    // the store's signals.
    connect(signIn_, &QAbstractButton::clicked, this, [this] { spawnDetached(store_->signIn(), QStringLiteral("Spotify sign-in")); });
    connect(signOut_, &QAbstractButton::clicked, this, [this] { store_->signOut(); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { store_->cancelSignIn(); });
    connect(copyAddress_, &QAbstractButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(address_->text()); });
    // The list compiles only because these signals share one member function type; a signal with
    // other parameters needs its own connect.
    for (auto signal : {&SpotifyStore::isSignedInChanged, &SpotifyStore::userNameChanged,
                        &SpotifyStore::signingInChanged, &SpotifyStore::settingsMessageChanged,
                        &SpotifyStore::signInAddressChanged})
        connect(store_, signal, this, &SpotifySettingsSection::refresh);
    // No signal announces the state the store is already in, so it is drawn once here.
    refresh();
}

// Recomputes the whole state from the store and keeps none of it, so the order in which the
// signals arrive does not matter.
void SpotifySettingsSection::refresh()
{
    const SpotifySettingsState state = spotifySettingsState(store_);
    setVisible(state.shown);
    clientID_->setEnabled(state.clientIDEnabled);
    signedInCaption_->setVisible(state.signedIn);
    signedInAs_->setVisible(state.signedIn);
    signedInAs_->setText(state.signedInAs);
    signedInAs_->setAccessibleDescription(state.signedInAs);
    signOut_->setVisible(state.signedIn);
    // Signed out with a sign-in running, "Sign In" stays visible but disabled, next to the
    // progress bar and "Cancel"; once signed in, "Sign Out" is the only one of the four left.
    signIn_->setVisible(!state.signedIn);
    signIn_->setEnabled(state.signInEnabled);
    signIn_->setAccessibleDescription(state.signInDescription);
    hint_->setVisible(state.clientIDHint.has_value());
    hint_->setText(state.clientIDHint.value_or(QString()));
    // showsProgress follows the running sign-in alone, so signedIn is tested here too; showsCancel
    // already includes that test.
    progress_->setVisible(!state.signedIn && state.showsProgress);
    cancel_->setVisible(state.showsCancel);
    // The notice, the address and its copy button appear together, and only while a sign-in is
    // running and the store has an address for it.
    browserNotice_->setVisible(state.signInAddress.has_value());
    address_->setVisible(state.signInAddress.has_value());
    copyAddress_->setVisible(state.signInAddress.has_value());
    // refresh() also runs for unrelated changes, and setting the same text again would drop a
    // selection the user has made in the address.
    if (address_->text() != state.signInAddress.value_or(QString())) {
        address_->setText(state.signInAddress.value_or(QString()));
        // setText leaves the cursor at the end; moving it back shows the start of an address too
        // long for the field.
        address_->setCursorPosition(0);
    }
    message_->setVisible(state.message.has_value());
    message_->setText(state.message.value_or(QString()));
}

} // namespace tw
