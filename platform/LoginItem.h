#pragma once
// Opening Tonewick at login, the freedesktop way: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/com.plomet.Tonewick.desktop) that runs this very program.
// The desktop's startup settings switch an entry off by writing "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" into it; such an entry needs the user's approval there.

#include <QString>

#include <optional>

namespace tw {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

class LoginItem {
public:
    // The program the entry starts; by default the running binary's absolute path.
    explicit LoginItem(QString program = {});

    static QString entryPath();
    // Reads the entry anew each time, without waiting and within a bound; never fails. Only a
    // regular file of the user's is an entry: a link, a FIFO or a device at the path is none.
    LoginItemStatus status() const;
    // Writes the entry atomically. A switch-off the desktop wrote into our entry stays.
    // Returns the system's error text on failure.
    std::optional<QString> registerItem() const;
    // Removes whatever is at the entry's path, a link too (nothing to do when there is
    // nothing); the system's error text on failure.
    std::optional<QString> unregisterItem() const;

    // One argument quoted for an Exec key and escaped as the key's string value.
    static QString quotedExecArgument(const QString &argument);

private:
    QString program_;
};

} // namespace tw
