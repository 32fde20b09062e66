#pragma once
// The "Receiver" section of the settings window and of the main window's setup sheet: an
// address to connect to, a search of the local network, and one button per receiver found.
// It acts only through the receiver store; the typed text is its only state.
#include <QGroupBox>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tw {

class ReceiverStore;
struct DiscoveredReceiver;

// One found receiver as its row shows it: name · model · address.
QString receiverRowText(const DiscoveredReceiver &receiver);
// Why "Connect" cannot act on the address field's text (nothing but spaces); none when it can.
std::optional<QString> connectUnavailableReason(const QString &addressText);

class ReceiverDiscoverySection : public QGroupBox {
    Q_OBJECT
public:
    explicit ReceiverDiscoverySection(ReceiverStore &store, QWidget *parent = nullptr);

    QLineEdit &addressField() const { return *address_; }
    QPushButton &connectButton() const { return *connect_; }
    QPushButton &findButton() const { return *find_; }
    QLabel &searchingLabel() const { return *searching_; }
    QLabel &messageLabel() const { return *message_; }
    // The error of the last address the receiver client refused (hidden when there is none).
    QLabel &refusalLabel() const { return *refusal_; }
    const QList<QPushButton *> &receiverButtons() const { return rows_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectToAddress();
    void find();
    void refresh();
    void rebuildRows();

    ReceiverStore &store_;
    QLineEdit *address_;
    QPushButton *connect_;
    QLabel *refusal_;
    QPushButton *find_;
    QProgressBar *spinner_;
    QLabel *searching_;
    QLabel *message_;
    QVBoxLayout *rowsLayout_;
    QList<QPushButton *> rows_;
};

} // namespace tw
