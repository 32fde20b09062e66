#include "ui/Settings/SettingsWindow.h"

#include "ui/Settings/SettingsView.h"

#include <QVBoxLayout>

namespace tw {

SettingsWindow::SettingsWindow(ReceiverStore &store, APIController &api, SpotifyStore &spotify,
                               QWidget *parent)
    : QWidget(parent, Qt::Window), view_(new SettingsView(store, api, spotify, this))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Tonewick Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(view_->minimumWidth(), 640);
}

void SettingsWindow::present()
{
    show();
    raise();
    activateWindow();
}

} // namespace tw
