#pragma once
// The main window's content: the receiver's state on brushed metal. The faceplate's knobs,
// display and panels take this place as they are built.
#include "ui/BrushedMetalBackground.h"

class QLabel;

namespace tw {

class ReceiverStore;
class SpotifyStore;
class StoreSummaryModel;
class StoreSummaryView;

class ContentView : public BrushedMetalBackground {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{640, 420};

    ContentView(ReceiverStore &store, SpotifyStore &spotify, QWidget *parent = nullptr);

    StoreSummaryModel &model() const { return *model_; }
    StoreSummaryView &summaryView() const { return *summary_; }
    // The stand-in for the Spotify browser sheet, shown while the Spotify store asks for it.
    QWidget &spotifySheet() const { return *spotifySheet_; }
    // Shown while start-up found no receiver to connect to.
    QLabel &setupHint() const { return *setupHint_; }

private:
    void updateSpotifySheet();

    ReceiverStore &store_;
    SpotifyStore &spotify_;
    StoreSummaryModel *model_;
    StoreSummaryView *summary_;
    QWidget *spotifySheet_;
    QLabel *spotifyText_;
    QLabel *setupHint_;
};

} // namespace tw
