#pragma once
// The designer form of the Ethernet PHY window: page "Режимы" with the mode controls,
// page "Дополнительно" with the sixteen register values, and the button row. It builds
// and labels only.
#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QWidget>

class Ui_PhyClass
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
    QTabWidget* tabs;
    QWidget* tab0;
    QWidget* gridLayoutWidget_2;
    QGridLayout* gridLayout_2;
    QLabel* name_16;
    QCheckBox* chkMDI;
    QLabel* label_24;
    QLabel* name_17;
    QCheckBox* chkAN;
    QLabel *sAn0, *sAn1, *sAn2, *sAn3;
    QRadioButton* An0;
    QButtonGroup* modeAN;
    QRadioButton *An1, *An2, *An3;
    QLabel* name_24;
    QRadioButton* modeMDI;
    QLabel* name_18;
    QComboBox* Pbo;
    QLabel* sPbo;
    QWidget* tab1;
    QWidget* gridLayoutWidget;
    QGridLayout* gridLayout;
    QLabel *lab_m, *lab_m_2;
    QLabel* name[16];   // name_0 .. name_15
    QLabel* x0[16];     // the "0x" labels before D0 .. D15
    QLineEdit* D[16];   // D0 .. D15
    QLabel *label_5, *label_19, *label_4;

    void setupUi(QWidget* PhyClass)
    {
        if (PhyClass->objectName().isEmpty())
            PhyClass->setObjectName(QString::fromUtf8("PhyClass"));
        PhyClass->resize(400, 350);
        PhyClass->setMinimumSize(QSize(400, 350));
        PhyClass->setMaximumSize(QSize(400, 350));

        line = new QFrame(PhyClass);
        line->setObjectName(QString::fromUtf8("line"));
        line->setGeometry(QRect(0, 300, 400, 20));
        line->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);

        layoutWidget = new QWidget(PhyClass);
        layoutWidget->setObjectName(QString::fromUtf8("layoutWidget"));
        layoutWidget->setGeometry(QRect(0, 320, 401, 31));
        horizontalLayout_2 = new QHBoxLayout(layoutWidget);
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        bTest = button("bTest");
        bTest->setCheckable(false);
        bReset = button("bReset");
        bSave = button("bSave");
        bClose = button("bClose");
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        tabs = new QTabWidget(PhyClass);
        tabs->setObjectName(QString::fromUtf8("tabs"));
        tabs->setGeometry(QRect(0, 0, 400, 300));
        tabs->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding));
        tabs->setTabPosition(QTabWidget::South);
        tabs->setElideMode(Qt::ElideLeft);
        tabs->setUsesScrollButtons(false);
        tabs->setDocumentMode(true);

        buildModes(PhyClass);
        tabs->addTab(tab0, QString());
        buildRegisters();
        tabs->addTab(tab1, QString());

        QWidget::setTabOrder(chkMDI, modeMDI);
        QWidget::setTabOrder(modeMDI, chkAN);
        QWidget::setTabOrder(chkAN, An0);
        QWidget::setTabOrder(An0, An1);
        QWidget::setTabOrder(An1, An2);
        QWidget::setTabOrder(An2, An3);
        QWidget::setTabOrder(An3, tabs);
        QWidget::setTabOrder(tabs, D[0]);
        for (int i = 0; i + 1 < 16; ++i)
            QWidget::setTabOrder(D[i], D[i + 1]);
        QWidget::setTabOrder(D[15], bTest);
        QWidget::setTabOrder(bTest, bReset);
        QWidget::setTabOrder(bReset, bSave);
        QWidget::setTabOrder(bSave, bClose);

        retranslateUi(PhyClass);
        tabs->setCurrentIndex(0);
        QMetaObject::connectSlotsByName(PhyClass);
    }

    void retranslateUi(QWidget* PhyClass)
    {
        PhyClass->setWindowTitle(tr("Phy"));
        bTest->setText(tr("Тест"));
        bReset->setText(tr("Сброс"));
        bSave->setText(tr("Сохранить"));
        bClose->setText(tr("Закрыть"));
        name_16->setText(tr("Автоматический выбор режима работы MDI/MDIX"));
        chkMDI->setText(QString());
        label_24->setText(QString());
        name_17->setText(QString());
        chkAN->setText(QString());
        sAn0->setText(tr("10Base-T, Half or Full-Duplex"));
        sAn1->setText(tr("100Base-TX, Half or Full-Duplex"));
        sAn2->setText(tr("10Base-T / 100Base-Tx, Half-Duplex"));
        sAn3->setText(tr("10Base-T / 100Base-TX, Half or Full-Duplex"));
        for (QRadioButton* b : {An0, An1, An2, An3})
            b->setText(QString());
        name_24->setText(tr("Переключение MDI/MDIX"));
        modeMDI->setText(QString());
        name_18->setText(tr("Автоматическое согласование (Auto-Negotiation)"));
        sPbo->setText(tr("Управление мощностью TX (макс. длина кабеля)"));
        tabs->setTabText(tabs->indexOf(tab0), tr("Режимы"));
        lab_m->setText(tr("Регистры PHY [0..7]"));
        lab_m_2->setText(tr("Регистры PHY [8..15]"));
        for (int i = 0; i < 16; ++i) {
            name[i]->setText(QCoreApplication::translate("PhyClass", "Регистр ") + QString::number(i));
            x0[i]->setText(tr("0x"));
            D[i]->setInputMask(tr("HHHH; "));
            D[i]->setText(tr("0000"));
        }
        for (QLabel* l : {label_5, label_19, label_4})
            l->setText(QString());
        tabs->setTabText(tabs->indexOf(tab1), tr("Дополнительно"));
    }

private:
    static QString tr(const char* s) { return QCoreApplication::translate("PhyClass", s, nullptr); }

    QPushButton* button(const char* objName)
    {
        auto* b = new QPushButton(layoutWidget);
        b->setObjectName(QString::fromUtf8(objName));
        b->setMinimumSize(QSize(75, 23));
        b->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed));
        horizontalLayout_2->addWidget(b);
        return b;
    }
    static QLabel* caption(QWidget* parent, const char* objName, bool rich)
    {
        auto* l = new QLabel(parent);
        l->setObjectName(QString::fromUtf8(objName));
        l->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        l->setMinimumSize(QSize(0, 0));
        l->setWordWrap(true);
        if (rich)
            l->setTextFormat(Qt::RichText);
        return l;
    }
    template <class T> static T* named(QWidget* parent, const char* objName)
    {
        auto* w = new T(parent);
        w->setObjectName(QString::fromUtf8(objName));
        return w;
    }

    void buildModes(QWidget* PhyClass)
    {
        tab0 = new QWidget();
        tab0->setObjectName(QString::fromUtf8("tab0"));
        gridLayoutWidget_2 = named<QWidget>(tab0, "gridLayoutWidget_2");
        gridLayoutWidget_2->setGeometry(QRect(0, 0, 404, 200));
        gridLayout_2 = new QGridLayout(gridLayoutWidget_2);
        gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
        gridLayout_2->setSpacing(2);
        gridLayout_2->setContentsMargins(10, 3, 10, 0);
        QWidget* p = gridLayoutWidget_2;
        name_16 = caption(p, "name_16", true);
        gridLayout_2->addWidget(name_16, 0, 0);
        chkMDI = named<QCheckBox>(p, "chkMDI");
        chkMDI->setLayoutDirection(Qt::LeftToRight);
        gridLayout_2->addWidget(chkMDI, 0, 2);
        label_24 = named<QLabel>(p, "label_24");
        label_24->setAlignment(Qt::AlignCenter);
        gridLayout_2->addWidget(label_24, 0, 1);
        name_17 = caption(p, "name_17", false);
        gridLayout_2->addWidget(name_17, 8, 0);
        chkAN = named<QCheckBox>(p, "chkAN");
        chkAN->setLayoutDirection(Qt::LeftToRight);
        gridLayout_2->addWidget(chkAN, 2, 2);
        sAn0 = caption(p, "sAn0", true);
        sAn1 = caption(p, "sAn1", true);
        sAn2 = caption(p, "sAn2", true);
        sAn3 = caption(p, "sAn3", true);
        gridLayout_2->addWidget(sAn0, 3, 0);
        gridLayout_2->addWidget(sAn1, 4, 0);
        gridLayout_2->addWidget(sAn2, 5, 0);
        gridLayout_2->addWidget(sAn3, 6, 0);
        An0 = named<QRadioButton>(p, "An0");
        modeAN = new QButtonGroup(PhyClass);
        modeAN->setObjectName(QString::fromUtf8("modeAN"));
        modeAN->addButton(An0);
        gridLayout_2->addWidget(An0, 3, 2);
        An1 = named<QRadioButton>(p, "An1");
        An2 = named<QRadioButton>(p, "An2");
        An3 = named<QRadioButton>(p, "An3");
        int row = 4;
        for (QRadioButton* b : {An1, An2, An3}) {
            modeAN->addButton(b);
            gridLayout_2->addWidget(b, row++, 2);
        }
        name_24 = caption(p, "name_24", true);
        gridLayout_2->addWidget(name_24, 1, 0);
        modeMDI = named<QRadioButton>(p, "modeMDI");
        gridLayout_2->addWidget(modeMDI, 1, 2);
        name_18 = caption(p, "name_18", true);
        gridLayout_2->addWidget(name_18, 2, 0);
        Pbo = named<QComboBox>(p, "Pbo");
        Pbo->setMaximumSize(QSize(95, 20));
        gridLayout_2->addWidget(Pbo, 7, 2);
        sPbo = caption(p, "sPbo", true);
        gridLayout_2->addWidget(sPbo, 7, 0);
        gridLayout_2->setColumnMinimumWidth(0, 265);
        gridLayout_2->setColumnMinimumWidth(1, 20);
        gridLayout_2->setColumnMinimumWidth(2, 95);
        for (int r = 0; r < 9; ++r)
            gridLayout_2->setRowMinimumHeight(r, 20);
    }

    void buildRegisters()
    {
        static const char* const nameNames[16] = {"name_0", "name_1", "name_2", "name_3", "name_4", "name_5",
                                                  "name_6", "name_7", "name_8", "name_9", "name_10", "name_11",
                                                  "name_12", "name_13", "name_14", "name_15"};
        static const char* const xNames[16] = {"label_10", "label_6", "label_9", "label_7", "label_14", "label_15",
                                               "label_20", "label_21", "label_11", "label_18", "label_16",
                                               "label_13", "label_12", "label_17", "label_22", "label_23"};
        static const char* const dNames[16] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                               "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
        tab1 = new QWidget();
        tab1->setObjectName(QString::fromUtf8("tab1"));
        gridLayoutWidget = named<QWidget>(tab1, "gridLayoutWidget");
        gridLayoutWidget->setGeometry(QRect(0, 0, 399, 216));
        gridLayout = new QGridLayout(gridLayoutWidget);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setSpacing(3);
        gridLayout->setContentsMargins(10, 5, 0, 0);
        QWidget* p = gridLayoutWidget;
        QFont boldFont;
        boldFont.setBold(true);
        boldFont.setWeight(75);
        QFont plainFont;
        plainFont.setBold(false);
        plainFont.setWeight(50);
        lab_m = named<QLabel>(p, "lab_m");
        lab_m_2 = named<QLabel>(p, "lab_m_2");
        for (QLabel* l : {lab_m, lab_m_2}) {
            l->setFont(boldFont);
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            l->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
            l->setMinimumSize(QSize(0, 0));
        }
        gridLayout->addWidget(lab_m, 0, 0, 1, 4);
        gridLayout->addWidget(lab_m_2, 0, 5, 1, 4);
        for (int i = 0; i < 16; ++i) {
            const int row = 1 + i % 8;
            const int col = i < 8 ? 0 : 5;
            name[i] = caption(p, nameNames[i], false);
            if (i >= 2)
                name[i]->setFont(plainFont);
            gridLayout->addWidget(name[i], row, col);
            x0[i] = named<QLabel>(p, xNames[i]);
            x0[i]->setAlignment(Qt::AlignCenter);
            gridLayout->addWidget(x0[i], row, i < 8 ? 2 : 6);
            D[i] = named<QLineEdit>(p, dNames[i]);
            D[i]->setMinimumSize(QSize(40, 0));
            D[i]->setMaximumSize(QSize(40, 16777215));
            D[i]->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
            D[i]->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
            gridLayout->addWidget(D[i], row, i < 8 ? 3 : 7);
        }
        label_5 = named<QLabel>(p, "label_5");
        gridLayout->addWidget(label_5, 1, 1);
        label_19 = named<QLabel>(p, "label_19");
        label_19->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(label_19, 1, 4);
        label_4 = named<QLabel>(p, "label_4");
        gridLayout->addWidget(label_4, 1, 8);
        const int widths[9] = {115, 10, 10, 40, 10, 115, 10, 40, 10};
        for (int c = 0; c < 9; ++c)
            gridLayout->setColumnMinimumWidth(c, widths[c]);
        for (int r = 0; r < 9; ++r)
            gridLayout->setRowMinimumHeight(r, 20);
    }
};
