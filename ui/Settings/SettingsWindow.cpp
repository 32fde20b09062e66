#include "ui/Settings/SettingsWindow.h"

#include "ui/Settings/SettingsView.h"

#include <QKeySequence>
#include <QShortcut>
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
    // Escape and Ctrl+W close it, as they close a desktop's settings windows.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto *close = new QShortcut(keys, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindow::present()
{
    show();
    raise();
    activateWindow();
    // Opened afresh the keyboard starts at the first control; opened again it stays where it was.
    if (!focusWidget())
        view_->firstControl().setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace tw
