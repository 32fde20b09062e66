#pragma once
// The settings window's receiver chooser: an address to connect to, a scan for receivers on
// the network, and the list of those found.
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

namespace tw {

class HardwareButton;
class ReceiverStore;
struct DiscoveredReceiver;

// One found receiver as the list shows it: name, model and address, plain text.
QString receiverRowText(const DiscoveredReceiver &receiver);

class ReceiverSection : public QWidget {
    Q_OBJECT
public:
    explicit ReceiverSection(ReceiverStore &store, QWidget *parent = nullptr);

    QLineEdit &addressField() const { return *address_; }
    QListWidget &foundList() const { return *found_; }
    HardwareButton &connectButton() const { return *connect_; }
    HardwareButton &scanButton() const { return *scan_; }
    HardwareButton &useButton() const { return *use_; }
    QString messageText() const;

private:
    void connectToAddress();
    void useSelected();
    void refresh();

    ReceiverStore &store_;
    QLineEdit *address_;
    HardwareButton *connect_;
    HardwareButton *scan_;
    HardwareButton *use_;
    QListWidget *found_;
    QLabel *message_;
};

} // namespace tw
