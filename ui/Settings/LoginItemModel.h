#pragma once
// The "Startup" section's state: whether Tonewick opens at login, read from the autostart
// entry when the section is made and after every change, and the line of text below the switch.
#include "platform/LoginItem.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

// With a tray the application lives on in it; without one, closing the window quits.
inline constexpr auto kLoginItemExplanation = "Tonewick keeps running in the tray when its window is closed.";
inline constexpr auto kLoginItemNoTrayExplanation = "Tonewick quits when its window is closed: this desktop has no tray.";
inline constexpr auto kLoginItemApprovalHint = "Allow Tonewick in your desktop's Startup Applications settings.";

class LoginItemModel : public QObject {
    Q_OBJECT
public:
    // trayAvailable says whether the desktop has a tray now (none given: it has).
    explicit LoginItemModel(LoginItem item = LoginItem(), std::function<bool()> trayAvailable = {},
                            QObject *parent = nullptr);

    bool enabled() const { return enabled_; }
    const std::optional<QString> &message() const { return message_; }
    // The message, or the explanation (for a desktop with or without a tray) when there is none.
    QString footnote() const;
    // Registers (on) or unregisters (off), then shows what the entry says afterwards.
    void change(bool on);

Q_SIGNALS:
    void changed();

private:
    LoginItem item_;
    std::function<bool()> trayAvailable_;
    bool enabled_;
    std::optional<QString> message_;
};

} // namespace tw
