/*
 * Builds a small about window of fixed size and asks for its closing by signal. The constructor
 * lays out the logo, the texts and the version in a grid above a button bar, and keeps pointers to
 * just the version label and the button. versionText() reads the text back from that label, and a
 * click on the button leads through Quit() to reqClose(), which leaves the closing to the
 * receiver.
 */
#include "app/WInfo.h"
#include "widgets/Images.h"
#include "widgets/WButtonBar.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

WInfo::WInfo(QWidget* parent, quint8 major, quint8 minor, quint8 build) : QMdiSubWindow(parent)
{
    kvInitImages();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/info.png")));
    setMinimumSize(350, 150);
    resize(350, 150);
    setMaximumSize(350, 150);

    QFont font = this->font();
    font.setPointSize(9);
    font.setBold(false);
    font.setItalic(false);
    // The labels are made without a parent; adding the grid to the layout of body makes body their
    // parent, and so their owner.
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text);
        l->setFont(font);
        return l;
    };

    auto* body = new QWidget(this);
    auto* main = new QVBoxLayout(body);
    main->setContentsMargins(7, 2, 7, 2);
    main->setSpacing(2);
    main->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    grid->setColumnMinimumWidth(0, 138);
    auto* logo = new QLabel;
    logo->setFixedSize(128, 58);
    logo->setFrameStyle(QFrame::Box | QFrame::Plain);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/pelk.jpg")));
    grid->addWidget(logo, 0, 0, 3, 1);
    grid->addWidget(label(QStringLiteral("Программное обеспечение")), 0, 1);
    grid->addWidget(label(QStringLiteral("'") + QStringLiteral("Терминал") + QStringLiteral(" ") +
                          QStringLiteral("V-612") + QStringLiteral("'")),
                    1, 1);
    // The numbers are joined by dots: 1, 1 and 0 give "Версия: 1.1.0".
    version = label(QStringLiteral("Версия: ") + QString::number(major) + QStringLiteral(".") +
                    QString::number(minor) + QStringLiteral(".") + QString::number(build));
    grid->addWidget(version, 2, 1);
    grid->addWidget(label(QStringLiteral("© OOO NPF PELK, все права защищены")), 3, 0, 1, 2);
    main->addLayout(grid);

    auto* buttons = new WButtonBar(body, {QStringLiteral("Закрыть")}, 0, grid->sizeHint().width(), 2);
    btnQuit = buttons->button(0);
    main->addWidget(buttons, 0, Qt::AlignCenter);

    setWidget(body);
    connect(btnQuit, &QAbstractButton::clicked, this, &WInfo::Quit);
}

QString WInfo::versionText() const
{
    return version->text();
}

void WInfo::Quit()
{
    emit reqClose(windowTitle(), false);
}
