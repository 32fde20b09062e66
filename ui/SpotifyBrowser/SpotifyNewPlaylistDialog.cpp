/*
 * Builds a window-modal dialog once and lets begin() reuse it. open() returns immediately, so the
 * answer arrives through createRequested() and not as a return value. The Create button and the
 * Return key in the field take the same path, because Return simply clicks the button.
 */
#include "ui/SpotifyBrowser/SpotifyNewPlaylistDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

SpotifyNewPlaylistDialog::SpotifyNewPlaylistDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("New Playlist"));
    setWindowModality(Qt::WindowModal);
    auto *title = new QLabel(tr("New Playlist"), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(tr("Name"));
    name_->setAccessibleName(tr("Name"));
    // The platform's alert, with the platform's buttons: one palette throughout.
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *create = new QPushButton(tr("Create"), this);
    // A dialog's push buttons are auto-default unless told otherwise, and Cancel would take over
    // as the default when focused. This way Create keeps that role.
    cancel->setAutoDefault(false);
    create->setDefault(true);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(create, &QAbstractButton::clicked, this, [this] {
        // The dialog is hidden before listeners run, so they can open another window without this
        // one in front. accept() leaves the field alone, so the text is still there to send; it
        // goes out exactly as typed, even when empty.
        accept();
        Q_EMIT createRequested(name_->text());
    });
    connect(name_, &QLineEdit::returnPressed, create, &QAbstractButton::click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    auto *column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(name_);
    column->addLayout(buttons);
    setFixedWidth(300);
}

void SpotifyNewPlaylistDialog::begin()
{
    // Clearing here and not on closing keeps name() readable after the dialog has been accepted.
    name_->clear();
    open();
    name_->setFocus();
}

QString SpotifyNewPlaylistDialog::name() const
{
    return name_->text();
}

} // namespace tw
