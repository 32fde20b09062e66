#include "ui/Settings/SetupSheet.h"

#include "store/ReceiverStore.h"
#include "ui/Settings/ReceiverDiscoverySection.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

SetupSheet::SetupSheet(ReceiverStore &store, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store_(store),
      section_(new ReceiverDiscoverySection(store, this))
{
    setObjectName(QStringLiteral("setupSheet"));
    setWindowTitle(QStringLiteral("Choose Your Receiver"));
    setFixedSize(kSetupSheetSize);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(section_);
    layout->addStretch(1);
    connect(&store_, &ReceiverStore::needsReceiverSetupChanged, this, &SetupSheet::followSoon);
}

void SetupSheet::followSoon()
{
    if (store_.needsReceiverSetup())
        QTimer::singleShot(0, this, &SetupSheet::follow);
    else
        follow();
}

void SetupSheet::follow()
{
    const bool wanted = store_.needsReceiverSetup() && parentWidget() && parentWidget()->isVisible();
    if (wanted && !isVisible())
        show();
    else if (!wanted && isVisible())
        hide();
}

void SetupSheet::reject()
{
    // Escape: the user cannot close the sheet; choosing a receiver does.
}

void SetupSheet::closeEvent(QCloseEvent *event)
{
    // A close is never refused, since quitting closes every window and a refusal would stop
    // it (QDialog's own handler would, through reject); the sheet comes back while its window
    // is still there and no receiver is chosen.
    event->accept();
    QTimer::singleShot(0, this, &SetupSheet::follow);
}

} // namespace tw
