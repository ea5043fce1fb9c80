#pragma once
// The designer form of the Ethernet MAC window: twelve register fields (six registers of
// the two ports) and the button row. It builds and labels only.
#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QWidget>

class Ui_MacClass
{
public:
    QFrame* line;
    QWidget* layoutWidget;
    QHBoxLayout* horizontalLayout_2;
    QSpacerItem* horizontalSpacer;
    QPushButton* bTest;
    QPushButton* bReset;
    QPushButton* bSave;
    QPushButton* bClose;
    QSpacerItem* horizontalSpacer_2;
    QWidget* gridLayoutWidget;
    QGridLayout* gridLayout;
    QLabel *lab_0, *lab_1, *lab_3, *lab_2, *lab_9, *lab_10, *lab_11;
    QLabel *label_8, *label, *label_10, *label_6, *label_9, *label_7, *label_14, *label_15;
    QLineEdit *FFR_0, *FLOW_0, *HTH_0, *HTL_0, *VLAN_0, *RTP_0;
    QLabel *label_3, *label_11;
    QLineEdit *FFR_1, *FLOW_1, *HTH_1, *HTL_1, *VLAN_1;
    QLabel *label_18, *label_2, *label_16;
    QLineEdit* RTP_1;
    QLabel *label_13, *label_12, *label_17, *label_4, *label_5;

    void setupUi(QWidget* MacClass)
    {
        if (MacClass->objectName().isEmpty())
            MacClass->setObjectName(QString::fromUtf8("MacClass"));
        MacClass->resize(400, 350);
        MacClass->setMinimumSize(QSize(400, 350));
        MacClass->setMaximumSize(QSize(400, 350));

        line = new QFrame(MacClass);
        line->setObjectName(QString::fromUtf8("line"));
        line->setGeometry(QRect(0, 300, 400, 20));
        line->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);

        layoutWidget = new QWidget(MacClass);
        layoutWidget->setObjectName(QString::fromUtf8("layoutWidget"));
        layoutWidget->setGeometry(QRect(0, 320, 401, 31));
        horizontalLayout_2 = new QHBoxLayout(layoutWidget);
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        bTest = button(layoutWidget, "bTest");
        bTest->setCheckable(true);
        bReset = button(layoutWidget, "bReset");
        bSave = button(layoutWidget, "bSave");
        bClose = button(layoutWidget, "bClose");
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        gridLayoutWidget = new QWidget(MacClass);
        gridLayoutWidget->setObjectName(QString::fromUtf8("gridLayoutWidget"));
        gridLayoutWidget->setGeometry(QRect(0, 0, 396, 164));
        gridLayout = new QGridLayout(gridLayoutWidget);
        gridLayout->setSpacing(3);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setContentsMargins(10, 5, 0, 0);

        QFont boldFont;
        boldFont.setBold(true);
        boldFont.setWeight(75);
        QFont plainFont;
        plainFont.setBold(false);
        plainFont.setWeight(50);
        lab_0 = caption("lab_0", 0, &boldFont);
        lab_1 = caption("lab_1", 1, nullptr);
        lab_3 = caption("lab_3", 2, nullptr);
        lab_2 = caption("lab_2", 3, &plainFont);
        lab_9 = caption("lab_9", 4, &plainFont);
        lab_10 = caption("lab_10", 5, &plainFont);
        lab_11 = caption("lab_11", 6, &plainFont);
        label_8 = cell("label_8", 0, 2, false);
        label = cell("label", 0, 3, true);
        label->setFont(boldFont);
        label_10 = cell("label_10", 1, 2, true);
        label_6 = cell("label_6", 2, 2, true);
        label_9 = cell("label_9", 3, 2, true);
        label_7 = cell("label_7", 4, 2, true);
        label_14 = cell("label_14", 5, 2, true);
        label_15 = cell("label_15", 6, 2, true);
        FFR_0 = field("FFR_0", 1, 3);
        FLOW_0 = field("FLOW_0", 2, 3);
        HTH_0 = field("HTH_0", 3, 3);
        HTL_0 = field("HTL_0", 4, 3);
        VLAN_0 = field("VLAN_0", 5, 3);
        RTP_0 = field("RTP_0", 6, 3);
        label_3 = cell("label_3", 1, 4, false);
        label_11 = cell("label_11", 1, 5, true);
        FFR_1 = field("FFR_1", 1, 6);
        FLOW_1 = field("FLOW_1", 2, 6);
        HTH_1 = field("HTH_1", 3, 6);
        HTL_1 = field("HTL_1", 4, 6);
        VLAN_1 = field("VLAN_1", 5, 6);
        label_18 = cell("label_18", 2, 5, true);
        label_2 = cell("label_2", 0, 6, true);
        label_2->setFont(boldFont);
        label_16 = cell("label_16", 3, 5, true);
        RTP_1 = field("RTP_1", 6, 6);
        label_13 = cell("label_13", 4, 5, true);
        label_12 = cell("label_12", 5, 5, true);
        label_17 = cell("label_17", 6, 5, true);
        label_4 = cell("label_4", 1, 7, false);
        label_5 = cell("label_5", 1, 1, false);

        const int widths[8] = {230, 10, 10, 40, 10, 10, 40, 10};
        for (int c = 0; c < 8; ++c)
            gridLayout->setColumnMinimumWidth(c, widths[c]);
        for (int r = 0; r < 7; ++r)
            gridLayout->setRowMinimumHeight(r, 20);

        retranslateUi(MacClass);
        QMetaObject::connectSlotsByName(MacClass);
    }

    void retranslateUi(QWidget* MacClass)
    {
        MacClass->setWindowTitle(tr("Transmitter"));
        bTest->setText(tr("Тест"));
        bReset->setText(tr("Сброс"));
        bSave->setText(tr("Сохранить"));
        bClose->setText(tr("Закрыть"));
        lab_0->setText(tr("Параметры MAC"));
        lab_1->setText(tr("Регистр FFR"));
        lab_3->setText(tr("Регистр FLOW"));
        lab_2->setText(tr("Регистр HTH"));
        lab_9->setText(tr("Регистр HTL"));
        lab_10->setText(tr("Регистр VLAN"));
        lab_11->setText(tr("Регистр RTP"));
        label->setText(tr("0"));
        label_2->setText(tr("1"));
        for (QLabel* l : {label_10, label_6, label_9, label_7, label_14, label_15, label_11, label_18, label_16,
                          label_13, label_12, label_17})
            l->setText(tr("0x"));
        for (QLabel* l : {label_8, label_3, label_4, label_5})
            l->setText(QString());
        for (QLineEdit* e : {FFR_0, FLOW_0, HTH_0, HTL_0, VLAN_0, RTP_0, FFR_1, FLOW_1, HTH_1, HTL_1, VLAN_1, RTP_1}) {
            e->setInputMask(tr("HHHH; "));
            e->setText(tr("0000"));
        }
    }

private:
    static QString tr(const char* s) { return QCoreApplication::translate("MacClass", s, nullptr); }

    QPushButton* button(QWidget* parent, const char* name)
    {
        auto* b = new QPushButton(parent);
        b->setObjectName(QString::fromUtf8(name));
        b->setMinimumSize(QSize(75, 23));
        b->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed));
        horizontalLayout_2->addWidget(b);
        return b;
    }
    QLabel* caption(const char* name, int row, const QFont* font)
    {
        auto* l = new QLabel(gridLayoutWidget);
        l->setObjectName(QString::fromUtf8(name));
        l->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        l->setMinimumSize(QSize(0, 0));
        l->setWordWrap(true);
        if (font)
            l->setFont(*font);
        gridLayout->addWidget(l, row, 0, 1, 1);
        return l;
    }
    QLabel* cell(const char* name, int row, int col, bool centred)
    {
        auto* l = new QLabel(gridLayoutWidget);
        l->setObjectName(QString::fromUtf8(name));
        if (centred)
            l->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(l, row, col, 1, 1);
        return l;
    }
    QLineEdit* field(const char* name, int row, int col)
    {
        auto* e = new QLineEdit(gridLayoutWidget);
        e->setObjectName(QString::fromUtf8(name));
        e->setMinimumSize(QSize(40, 0));
        e->setMaximumSize(QSize(40, 16777215));
        e->setBaseSize(QSize(0, 0));
        e->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        gridLayout->addWidget(e, row, col, 1, 1);
        return e;
    }
};
