/*
 * Lets the user reach a receiver by a typed address or by picking one from a scan. Each action
 * goes to the ReceiverStore, and the store's signals come back to refresh(), which rewrites the
 * list, the buttons and the message from the store's state. A list row and the store's found
 * receiver share the same index, which is how useSelected() gets from the selection to a receiver.
 */
#include "ui/ReceiverSection.h"

#include "platform/Detached.h"
#include "receiver/DiscoveredReceiver.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/HardwareButton.h"
#include "ui/PanelColors.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace tw {
namespace {
constexpr int kButtonHeight = 32;
constexpr auto kSeparator = "  \u00b7  ";
} // namespace

// Blank parts are dropped along with their separator: name "Den", a blank model and host "amp"
// give "Den  ·  amp".
QString receiverRowText(const DiscoveredReceiver &receiver)
{
    QStringList parts;
    for (const QString &part : {receiver.name, receiver.model, receiver.host}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(QString::fromUtf8(kSeparator));
}

ReceiverSection::ReceiverSection(ReceiverStore &store, QWidget *parent) : QWidget(parent), store_(store)
{
    address_ = new QLineEdit(this);
    address_->setPlaceholderText(QStringLiteral("Receiver address, such as 192.168.1.20"));
    address_->setText(store_.settings().host());
    connect_ = new HardwareButton(QStringLiteral("Connect"), this);
    scan_ = new HardwareButton(QStringLiteral("Scan"), this);
    use_ = new HardwareButton(QStringLiteral("Use Selected"), this);
    for (HardwareButton *button : {connect_, scan_, use_})
        button->setFixedHeight(kButtonHeight);
    found_ = new QListWidget(this);
    found_->setMaximumHeight(110);
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, panelLabelSecondary());
    message_->setPalette(palette);

    // Dark fields on the metal, light text.
    for (QWidget *field : std::initializer_list<QWidget *>{address_, found_}) {
        QPalette fieldPalette = field->palette();
        fieldPalette.setColor(QPalette::Base, whiteLevel(0.06));
        fieldPalette.setColor(QPalette::Text, panelLabel());
        fieldPalette.setColor(QPalette::PlaceholderText, panelLabelTertiary());
        fieldPalette.setColor(QPalette::Highlight, panelAmberDark());
        fieldPalette.setColor(QPalette::HighlightedText, panelAmberLit());
        field->setPalette(fieldPalette);
    }

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(address_, 0, 0);
    grid->addWidget(connect_, 0, 1);
    // The list spans two grid rows, so Scan and Use Selected stack beside it.
    grid->addWidget(found_, 1, 0, 2, 1);
    grid->addWidget(scan_, 1, 1);
    grid->addWidget(use_, 2, 1, Qt::AlignTop);
    grid->addWidget(message_, 3, 0, 1, 2);

    QObject::connect(connect_, &QAbstractButton::clicked, this, &ReceiverSection::connectToAddress);
    QObject::connect(address_, &QLineEdit::returnPressed, this, &ReceiverSection::connectToAddress);
    QObject::connect(scan_, &QAbstractButton::clicked, this,
                     [this] { spawnDetached(store_.scan(), QStringLiteral("receiver scan")); });
    QObject::connect(use_, &QAbstractButton::clicked, this, &ReceiverSection::useSelected);
    // The clicked item is not passed on; useSelected() reads the current row instead.
    QObject::connect(found_, &QListWidget::itemDoubleClicked, this, &ReceiverSection::useSelected);
    QObject::connect(found_, &QListWidget::currentRowChanged, this, &ReceiverSection::refresh);
    // One loop can connect them because these signals share one member-function type.
    for (auto signal : {&ReceiverStore::foundReceiversChanged, &ReceiverStore::isScanningChanged,
                        &ReceiverStore::discoveryMessageChanged})
        QObject::connect(&store_, signal, this, &ReceiverSection::refresh);
    QObject::connect(&store_.settings(), &AppSettings::hostChanged, this, [this] {
        // A host change from elsewhere must not overwrite what the user is typing.
        if (!address_->hasFocus())
            address_->setText(store_.settings().host());
    });
    // Shows what the store already holds; the signals report only later changes.
    refresh();
}

QString ReceiverSection::messageText() const
{
    return message_->text();
}

void ReceiverSection::connectToAddress()
{
    const QString host = address_->text().trimmed();
    if (host.isEmpty()) {
        // Stays until the next refresh(), which writes the store's own message over it.
        message_->setText(QStringLiteral("Enter the receiver's address first."));
        return;
    }
    store_.useManualAddress(host);
}

void ReceiverSection::useSelected()
{
    const int row = found_->currentRow();
    const QList<DiscoveredReceiver> &found = store_.foundReceivers();
    // No selection gives row -1; the upper bound covers a store list that is shorter than the rows
    // on show.
    if (row < 0 || row >= found.size())
        return;
    // Copied, so the value passed on does not hang on the list if selecting changes it.
    const DiscoveredReceiver receiver = found.at(row);
    store_.selectReceiver(receiver);
    store_.reconnect();
}

void ReceiverSection::refresh()
{
    const QList<DiscoveredReceiver> &found = store_.foundReceivers();
    QStringList rows;
    for (const DiscoveredReceiver &receiver : found)
        rows << receiverRowText(receiver);
    QStringList shown;
    for (int i = 0; i < found_->count(); ++i)
        shown << found_->item(i)->text();
    // Refilling drops the current row, so it happens only when a text or the order differs; a mere
    // change of scan state keeps the user's selection.
    if (rows != shown) {
        found_->clear();
        found_->addItems(rows); // list items are plain text
    }
    scan_->setEnabled(!store_.isScanning());
    scan_->setLabelText(store_.isScanning() ? QStringLiteral("Scanning…") : QStringLiteral("Scan"));
    // Read after the refill, which may have cleared the selection.
    use_->setEnabled(found_->currentRow() >= 0);
    message_->setText(store_.discoveryMessage().value_or(QString()));
}

} // namespace tw
