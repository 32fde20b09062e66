#include "ui/LoginItemSection.h"

#include "ui/LoginItemModel.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

LoginItemSection::LoginItemSection(LoginItemModel &model, QWidget *parent)
    : QGroupBox(QStringLiteral("Startup"), parent),
      model_(model),
      toggle_(new QCheckBox(QStringLiteral("Open at login"), this)),
      footnote_(footnoteLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toggle_);
    layout->addWidget(footnote_);
    // The switch shows what the entry says after the change, never the request by itself.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool on) { model_.change(on); });
    connect(&model_, &LoginItemModel::changed, this, &LoginItemSection::refresh);
    refresh();
}

void LoginItemSection::refresh()
{
    toggle_->setChecked(model_.enabled());
    footnote_->setText(model_.footnote());
}

} // namespace tw
