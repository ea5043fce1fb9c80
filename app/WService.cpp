/*
 * Asks for an access code in a modal dialog and turns it into a service level. Both constructors
 * end in build(), which lays out the masked code field and two buttons. Set() looks the typed text
 * up in the access table and keeps the result in chosen: a level other than zero accepts the
 * dialog, zero rejects it. Quit() rejects without a lookup.
 */
#include "app/WService.h"
#include "widgets/Images.h"
#include "widgets/WButtonBar.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WService::WService(QWidget* parent) : WService(parent, TAccessCodes::fromInstallation()) {}

WService::WService(QWidget* parent, const TAccessCodes& codes) : QDialog(parent), access(codes)
{
    build();
}

void WService::build()
{
    kvInitImages();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/db_serv.png")));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("KV-515B, ") + QStringLiteral("Cервис"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(7, 7, 10, 7);
    main->setSpacing(7);
    main->setAlignment(Qt::AlignCenter);

    auto* codeRow = new QHBoxLayout;
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(2);
    codeRow->addWidget(new QLabel(QStringLiteral("Сервисный код") + QStringLiteral(":"), this));
    codeEdit = new QLineEdit(this);
    codeEdit->setFixedSize(150, 20);
    codeEdit->setEchoMode(QLineEdit::Password);
    codeRow->addWidget(codeEdit);
    main->addLayout(codeRow);
    const int rowWidth = codeRow->sizeHint().width();

    // Half of the width the two buttons leave free: a row of 250 with buttons of 100 would give
    // (250 - 200) / 2 = 25. A row narrower than both buttons gives 0, not a negative value.
    const int side = qMax(0, (rowWidth - 2 * WButtonBar::ButtonWidth) / 2);
    auto* buttons = new WButtonBar(this, {QStringLiteral("Ввод"), QStringLiteral("Закрыть")}, side, rowWidth, 7);
    btnSet = buttons->button(0);
    btnQuit = buttons->button(1);
    main->addWidget(buttons, 0, Qt::AlignCenter);

    // Taken after all widgets are in the layout, since the hint depends on them; equal limits fix
    // the size.
    setMinimumSize(sizeHint());
    setMaximumSize(sizeHint());

    connect(btnSet, &QAbstractButton::clicked, this, &WService::Set);
    connect(btnQuit, &QAbstractButton::clicked, this, &WService::Quit);
}

void WService::Set()
{
    chosen = access.levelOf(codeEdit->text());
    if (chosen != 0)
        accept();
    else
        reject();
}

void WService::Quit()
{
    reject();
}
