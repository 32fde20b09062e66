/*
 * Shows the login switch and its footnote from LoginItemModel: a click asks the model to change,
 * and the model's changed signal leads to refresh(), which copies the model's state back into both
 * widgets.
 */
#include "ui/Settings/LoginItemSection.h"

#include "ui/Settings/LoginItemModel.h"
#include "ui/Settings/SettingsForm.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tw {

LoginItemSection::LoginItemSection(LoginItemModel &model, QWidget *parent)
    : QGroupBox(QStringLiteral("Startup"), parent),
      model_(model),
      toggle_(new Selectable<QCheckBox>(QStringLiteral("Open at login"), this)),
      footnote_(footnoteLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toggle_);
    layout->addWidget(footnote_);
    // The switch shows what the entry says after the change, never the request by itself.
    connect(toggle_, &QCheckBox::clicked, this, [this] { model_.change(!toggle_->isChecked()); });
    connect(&model_, &LoginItemModel::changed, this, &LoginItemSection::refresh);
    refresh();
}

void LoginItemSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // The footnote depends on the tray as well as on the entry, so it is fetched again at each
    // showing.
    refresh();
}

void LoginItemSection::refresh()
{
    toggle_->setSelectedState(model_.enabled());
    footnote_->setText(model_.footnote());
}

} // namespace tw
