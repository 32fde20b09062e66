#include "ui/Settings/LoginItemModel.h"

namespace tw {

LoginItemModel::LoginItemModel(LoginItem item, QObject *parent)
    : QObject(parent), item_(std::move(item)), enabled_(item_.status() == LoginItemStatus::enabled)
{
}

QString LoginItemModel::footnote() const
{
    return message_.value_or(QString::fromUtf8(kLoginItemExplanation));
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
    enabled_ = item_.status() == LoginItemStatus::enabled;
    Q_EMIT changed();
}

} // namespace tw
