#include "ui/ContentView.h"

#include "spotify/SpotifyStore.h"
#include "store/ReceiverStore.h"
#include "ui/HardwareButton.h"
#include "ui/PanelColors.h"
#include "ui/PanelDivider.h"
#include "ui/StoreSummaryModel.h"
#include "ui/StoreSummaryView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {

ContentView::ContentView(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent)
    : BrushedMetalBackground(parent),
      store_(store),
      spotify_(spotify),
      model_(new StoreSummaryModel(store, true, this)),
      summary_(new StoreSummaryView(StoreSummaryView::Size::large, this))
{
    setMinimumSize(kMinimumSize);

    spotifySheet_ = new QWidget(this);
    spotifySheet_->setObjectName(QStringLiteral("spotifySheet"));
    auto *sheetLayout = new QVBoxLayout(spotifySheet_);
    auto *sheetTitle = new QLabel(QStringLiteral("Spotify"), spotifySheet_);
    sheetTitle->setTextFormat(Qt::PlainText);
    QPalette titlePalette = sheetTitle->palette();
    titlePalette.setColor(QPalette::WindowText, panelAmberLit());
    sheetTitle->setPalette(titlePalette);
    spotifyText_ = new QLabel(spotifySheet_);
    spotifyText_->setTextFormat(Qt::PlainText);
    QPalette textPalette = spotifyText_->palette();
    textPalette.setColor(QPalette::WindowText, panelLabel());
    spotifyText_->setPalette(textPalette);
    auto *done = new HardwareButton(QStringLiteral("Done"), spotifySheet_);
    done->setFixedHeight(40);
    sheetLayout->addWidget(sheetTitle);
    sheetLayout->addWidget(spotifyText_);
    sheetLayout->addWidget(done);

    setupHint_ = new QLabel(QStringLiteral("No receiver is set up yet. Choose one in Settings (Ctrl+,)."), this);
    setupHint_->setObjectName(QStringLiteral("setupHint"));
    setupHint_->setTextFormat(Qt::PlainText);
    QPalette hintPalette = setupHint_->palette();
    hintPalette.setColor(QPalette::WindowText, panelAmberLit());
    setupHint_->setPalette(hintPalette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 24);
    layout->addWidget(setupHint_);
    layout->addWidget(summary_, 1);
    layout->addWidget(new PanelDivider(this));
    layout->addWidget(spotifySheet_);

    summary_->setSummary(model_->summary());
    connect(model_, &StoreSummaryModel::summaryChanged, this,
            [this] { summary_->setSummary(model_->summary()); });
    connect(&spotify_, &SpotifyStore::browserShownChanged, this, &ContentView::updateSpotifySheet);
    connect(&spotify_, &SpotifyStore::isSignedInChanged, this, &ContentView::updateSpotifySheet);
    connect(&spotify_, &SpotifyStore::userNameChanged, this, &ContentView::updateSpotifySheet);
    connect(done, &QAbstractButton::clicked, this, [this] { spotify_.setBrowserShown(false); });
    connect(&store_, &ReceiverStore::needsReceiverSetupChanged, this,
            [this] { setupHint_->setVisible(store_.needsReceiverSetup()); });
    setupHint_->setVisible(store_.needsReceiverSetup());
    updateSpotifySheet();
}

void ContentView::updateSpotifySheet()
{
    spotifySheet_->setVisible(spotify_.browserShown());
    if (!spotify_.isSignedIn())
        spotifyText_->setText(QStringLiteral("Not signed in to Spotify."));
    else
        spotifyText_->setText(QStringLiteral("Signed in as ") +
                              spotify_.userName().value_or(QStringLiteral("a Spotify user")) +
                              QStringLiteral("."));
}

} // namespace tw
