/*
 * Switches a login item on or off and words the outcome for a footnote; after each change the
 * item's own status decides what counts as enabled.
 */
#include "ui/Settings/LoginItemModel.h"

namespace tw {

LoginItemModel::LoginItemModel(LoginItem item, std::function<bool()> trayAvailable, QObject *parent)
    : QObject(parent),
      item_(std::move(item)),
      trayAvailable_(std::move(trayAvailable)),
      enabled_(item_.status() == LoginItemStatus::enabled)
{
}

QString LoginItemModel::footnote() const
{
    if (message_)
        return *message_;
    // Without a callback the tray counts as available.
    const bool tray = !trayAvailable_ || trayAvailable_();
    return QString::fromUtf8(tray ? kLoginItemExplanation : kLoginItemNoTrayExplanation);
}

void LoginItemModel::change(bool on)
{
    const std::optional<QString> failure = on ? item_.registerItem() : item_.unregisterItem();
    if (failure)
        message_ = failure;
    else if (item_.status() == LoginItemStatus::requiresApproval)
        message_ = QString::fromUtf8(kLoginItemApprovalHint);
    else
        message_.reset();
    // Read back, not taken from the argument: an item awaiting approval stays not enabled.
    enabled_ = item_.status() == LoginItemStatus::enabled;
    Q_EMIT changed();
}

} // namespace tw
