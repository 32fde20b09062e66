/*
 * Turns the entries of addToPlaylistEntries into menu actions. The submenu and the button's menu
 * are filled on aboutToShow, so each opening reads the playlists again and asks its function for
 * the track. The actions hold copies of the track and playlist and reach the store through a
 * QPointer, so an add chosen after the store is gone does nothing. The add itself runs as a
 * detached task.
 */
#include "ui/SpotifyBrowser/AddToPlaylistMenu.h"

#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "ui/Controls/ButtonText.h"
#include "ui/Controls/PanelColors.h"
#include "ui/SpotifyBrowser/AddToPlaylistModel.h"
#include "ui/SpotifyBrowser/SpotifyPlainButton.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace tw {

void fillAddToPlaylistMenu(QMenu &menu, SpotifyStore &store, const SpotifyTrack &track,
                           const NewPlaylistCallback &onNewPlaylist)
{
    menu.clear();
    for (const AddToPlaylistEntry &entry : addToPlaylistEntries(store)) {
        switch (entry.kind) {
        case AddToPlaylistEntry::Kind::newPlaylist:
            // The callback and track are captured by value, since the references passed in may
            // have ended when the action fires. With an empty callback the item has no effect.
            QObject::connect(menu.addAction(mnemonicFree(entry.title)), &QAction::triggered, &menu,
                             [onNewPlaylist, track] {
                                 if (onNewPlaylist)
                                     onNewPlaylist(track);
                             });
            break;
        case AddToPlaylistEntry::Kind::divider:
            menu.addSeparator();
            break;
        case AddToPlaylistEntry::Kind::playlist: {
            // The entry must carry a playlist, as addToPlaylistEntries ensures for this kind. It
            // is copied because the entry list ends with the loop, long before the action is
            // triggered.
            const SpotifyPlaylist playlist = *entry.playlist;
            QPointer<SpotifyStore> alive(&store);
            QObject::connect(menu.addAction(mnemonicFree(entry.title)), &QAction::triggered, &menu, [alive, track, playlist] {
                if (alive)
                    spawnDetached(alive->addTrack(track, playlist), QStringLiteral("add to playlist"));
            });
            break;
        }
        }
    }
}

QMenu *makeAddToPlaylistSubmenu(SpotifyStore &store, const SpotifyTrack &track, NewPlaylistCallback onNewPlaylist,
                                QWidget *parent)
{
    // Wraps the fixed track in a function that returns a copy, so both overloads share one
    // implementation.
    return makeAddToPlaylistSubmenu(store, [track] { return track; }, std::move(onNewPlaylist), parent);
}

QMenu *makeAddToPlaylistSubmenu(SpotifyStore &store, std::function<SpotifyTrack()> track,
                                NewPlaylistCallback onNewPlaylist, QWidget *parent)
{
    auto *menu = new QMenu(QCoreApplication::translate("AddToPlaylist", "Add to Playlist"), parent);
    QPointer<SpotifyStore> alive(&store);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, alive, track, onNewPlaylist] {
        // If the store is gone or the function is empty, the menu keeps the items of its last
        // filling.
        if (alive && track)
            fillAddToPlaylistMenu(*menu, *alive, track(), onNewPlaylist);
    });
    return menu;
}

SpotifyPlainButton *makeAddToPlaylistMenuButton(SpotifyStore &store, std::function<std::optional<SpotifyTrack>()> track,
                                                NewPlaylistCallback onNewPlaylist, QWidget *parent)
{
    auto *button = new SpotifyPlainButton({}, parent);
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    button->setSymbol(QStringLiteral("plus"));
    button->setLabel(QCoreApplication::translate("AddToPlaylist", "Add to Playlist"));
    button->setTint(panelLabel());
    QPointer<SpotifyStore> alive(&store);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, alive, track = std::move(track), onNewPlaylist] {
        // Cleared before the track is known, so that opening with no track shows no items left
        // from an earlier one. The function is called without a check, so callers must pass one
        // that is set.
        menu->clear();
        if (const std::optional<SpotifyTrack> shown = track(); alive && shown)
            fillAddToPlaylistMenu(*menu, *alive, *shown, onNewPlaylist);
    });
    return button;
}

} // namespace tw
