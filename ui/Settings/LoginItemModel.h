#pragma once
// The "Startup" section's state: whether Tonewick opens at login, read from the autostart
// entry when the section is made and after every change, and the line of text below the switch.
#include "platform/LoginItem.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tw {

inline constexpr auto kLoginItemExplanation = "Tonewick keeps running in the menu bar when its window is closed.";
inline constexpr auto kLoginItemApprovalHint = "Allow Tonewick in your desktop's Startup Applications settings.";

class LoginItemModel : public QObject {
    Q_OBJECT
public:
    explicit LoginItemModel(LoginItem item = LoginItem(), QObject *parent = nullptr);

    bool enabled() const { return enabled_; }
    const std::optional<QString> &message() const { return message_; }
    // The message, or the explanation when there is none.
    QString footnote() const;
    // Registers (on) or unregisters (off), then shows what the entry says afterwards.
    void change(bool on);

Q_SIGNALS:
    void changed();

private:
    LoginItem item_;
    bool enabled_;
    std::optional<QString> message_;
};

} // namespace tw
