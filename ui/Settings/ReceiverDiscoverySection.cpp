/*
 * Lets the user reach a receiver by typing an address or by searching and picking a row. Each
 * action goes to ReceiverStore, and the widgets are updated from the signals of the store and its
 * settings: refresh() handles the buttons, the search indicator and the message, and rebuildRows()
 * the list of receivers. The search runs as a detached coroutine that holds the store, not this
 * section, so it can outlast the section. An address refusal is the exception: it comes back
 * directly from the store call and is shown at once.
 */
#include "ui/Settings/ReceiverDiscoverySection.h"

#include "platform/Detached.h"
#include "receiver/DiscoveredReceiver.h"
#include "store/AppSettings.h"
#include "store/ReceiverStore.h"
#include "ui/Controls/ButtonText.h"
#include "ui/Controls/IconRegistry.h"
#include "ui/Controls/SelectableButton.h"
#include "ui/Settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {
namespace {
// Searches once; a search that chose the only receiver while no address was saved connects to it.
QCoro::Task<void> findReceivers(QPointer<ReceiverStore> store)
{
    // Read before the scan, because the scan may itself save an address. An address that was
    // already there is left alone, with no reconnect.
    const bool hadNoHost = store->settings().host().isEmpty();
    co_await store->scan();
    // The store may have been destroyed while the scan was suspended, so the pointer is tested
    // before it is used again.
    if (store && hadNoHost && !store->settings().host().isEmpty())
        store->reconnect();
}
} // namespace

QString receiverRowText(const DiscoveredReceiver &receiver)
{
    return QStringList{receiver.name, receiver.model, receiver.host}.join(QStringLiteral(" \u00b7 "));
}

std::optional<QString> connectUnavailableReason(const QString &addressText)
{
    // Trims as connectToAddress() does, so the button's state and that method's own guard agree on
    // what counts as empty.
    if (addressText.trimmed().isEmpty())
        return QStringLiteral("Enter the receiver\u2019s IP address to connect.");
    return std::nullopt;
}

ReceiverDiscoverySection::ReceiverDiscoverySection(ReceiverStore &store, QWidget *parent)
    : QGroupBox(QStringLiteral("Receiver"), parent),
      store_(store),
      address_(new QLineEdit(this)),
      connect_(new QPushButton(QStringLiteral("Connect"), this)),
      refusal_(footnoteLabel(this, QStringLiteral("addressError"))),
      find_(new QPushButton(QStringLiteral("Find Receivers"), this)),
      spinner_(new QProgressBar(this)),
      searching_(new QLabel(QStringLiteral("Searching\u2026"), this)),
      message_(footnoteLabel(this, QStringLiteral("discoveryMessage"))),
      rowsLayout_(new QVBoxLayout)
{
    address_->setAccessibleName(QStringLiteral("IP address"));
    address_->setPlaceholderText(QStringLiteral("IP address"));
    setTextColour(*refusal_, errorTextColour(*refusal_));
    refusal_->hide();
    // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator instead of a
    // percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(48, 10);
    spinner_->setAccessibleName(QStringLiteral("Searching"));
    searching_->setTextFormat(Qt::PlainText);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(find_, 0, Qt::AlignVCenter);
    findRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    findRow->addWidget(searching_, 0, Qt::AlignVCenter);
    findRow->addStretch(1);
    rowsLayout_->setSpacing(2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(address_);
    layout->addWidget(connect_, 0, Qt::AlignLeft);
    layout->addWidget(refusal_);
    layout->addLayout(findRow);
    layout->addWidget(message_);
    layout->addLayout(rowsLayout_);

    QObject::connect(connect_, &QPushButton::clicked, this, &ReceiverDiscoverySection::connectToAddress);
    QObject::connect(address_, &QLineEdit::returnPressed, this, &ReceiverDiscoverySection::connectToAddress);
    QObject::connect(address_, &QLineEdit::textChanged, this, &ReceiverDiscoverySection::refresh);
    QObject::connect(find_, &QPushButton::clicked, this, &ReceiverDiscoverySection::find);
    // Both signals have the same signature, so one loop can connect them to the same slot.
    for (auto signal : {&ReceiverStore::isScanningChanged, &ReceiverStore::discoveryMessageChanged})
        QObject::connect(&store_, signal, this, &ReceiverDiscoverySection::refresh);
    QObject::connect(&store_, &ReceiverStore::foundReceiversChanged, this, &ReceiverDiscoverySection::rebuildRows);
    QObject::connect(&store_.settings(), &AppSettings::deviceIDChanged, this, &ReceiverDiscoverySection::rebuildRows);
    // The field follows the saved address whenever it changes, over whatever was typed.
    QObject::connect(&store_.settings(), &AppSettings::hostChanged, this, [this] {
        // A hidden section skips the update; showEvent() loads the saved address when it appears
        // again.
        if (isVisible())
            address_->setText(store_.settings().host());
    });
    // The store may already hold receivers or be scanning when the section is made, so the first
    // state is read here without waiting for a signal.
    rebuildRows();
    refresh();
}

void ReceiverDiscoverySection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    address_->setText(store_.settings().host());
}

void ReceiverDiscoverySection::connectToAddress()
{
    const QString host = address_->text().trimmed();
    // Return in the field arrives here even while the Connect button is disabled, so the empty
    // case needs its own check.
    if (host.isEmpty())
        return;
    // An empty result means the address was accepted. It also clears and hides the error left by
    // an earlier attempt.
    const std::optional<QString> refused = store_.useManualAddress(host);
    refusal_->setText(refused.value_or(QString()));
    refusal_->setVisible(refused.has_value());
}

void ReceiverDiscoverySection::find()
{
    spawnDetached(findReceivers(QPointer<ReceiverStore>(&store_)), QStringLiteral("receiver search"));
}

void ReceiverDiscoverySection::refresh()
{
    const std::optional<QString> connectReason = connectUnavailableReason(address_->text());
    connect_->setEnabled(!connectReason);
    connect_->setAccessibleDescription(connectReason.value_or(QString()));
    const bool scanning = store_.isScanning();
    // Disabled during a scan, so a second click cannot start another search beside it.
    find_->setEnabled(!scanning);
    spinner_->setVisible(scanning);
    searching_->setVisible(scanning);
    message_->setText(store_.discoveryMessage().value_or(QString()));
    message_->setVisible(store_.discoveryMessage().has_value());
}

void ReceiverDiscoverySection::rebuildRows()
{
    // A row may be the sender of the click that brought us here: it goes once that is over.
    for (QPushButton *row : std::as_const(rows_)) {
        // deleteLater() waits for the event loop; hiding the old rows now keeps them from showing
        // beside the new ones until then.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const std::optional<QString> chosenID = store_.settings().deviceID();
    for (const DiscoveredReceiver &receiver : store_.foundReceivers()) {
        const QString text = receiverRowText(receiver);
        // The saved device id decides the row's checked state, not the click.
        auto *row = new Selectable<QPushButton>(mnemonicFree(text), this);
        row->setFlat(true);
        row->setAccessibleName(QStringLiteral("Select ") + text);
        // With no saved device id, no row is marked as chosen.
        const bool chosen = chosenID && *chosenID == receiver.deviceID;
        row->setSelectedState(chosen);
        if (chosen)
            row->setIcon(IconRegistry::icon(QStringLiteral("checkmark"), palette().color(QPalette::ButtonText)));
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
        // The receiver is captured by copy, since the loop's reference refers to a list that may
        // be replaced before the click. The choice is made first and the reconnect follows it.
        QObject::connect(row, &QPushButton::clicked, this, [this, receiver] {
            store_.selectReceiver(receiver);
            store_.reconnect();
        });
        rowsLayout_->addWidget(row);
        rows_ << row;
    }
}

} // namespace tw
