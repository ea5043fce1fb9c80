/*
 * Assembles a tab widget with two pages above the separator and the button row. buildModes and
 * buildRegisters each create a page without a parent, and addTab then takes it over; setupUi
 * chains the tab order only after that, when all the widgets belong to one window. retranslateUi
 * comes next, since it finds the pages by their index in the tab widget and writes to all the
 * fields. Captions of the mode controls are separate labels, which is why the check boxes and
 * radio buttons themselves carry empty texts.
 */
#pragma once
// The designer form of the Ethernet PHY window: page "Режимы" with the mode controls,
// page "Дополнительно" with the sixteen register values, and the button row. It builds
// and labels only.
#include "settings/network/UiForm.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>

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
    // Ties An0 to An3 together, so that checking one unchecks the others.
    QButtonGroup* modeAN;
    QRadioButton *An1, *An2, *An3;
    QLabel* name_24;
    // Not a member of modeAN: its state is independent of the choice among An0 to An3, although
    // all five share one parent widget.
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
        UiForm::fixTop(PhyClass, "PhyClass");
        line = UiForm::separator(PhyClass);
        UiForm::buttonRow(PhyClass, 31, layoutWidget, horizontalLayout_2, horizontalSpacer,
                          {{&bTest, "bTest"}, {&bReset, "bReset"}, {&bSave, "bSave"}, {&bClose, "bClose"}},
                          horizontalSpacer_2);
        // A plain push button, unlike the test button of the MAC form, which stays pressed.
        bTest->setCheckable(false);

        tabs = new QTabWidget(PhyClass);
        tabs->setObjectName(QString::fromUtf8("tabs"));
        // The tabs end at y 300, exactly where the separator's rectangle begins; a greater height
        // would run into it.
        tabs->setGeometry(QRect(0, 0, 400, 300));
        tabs->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding));
        tabs->setTabPosition(QTabWidget::South);
        tabs->setElideMode(Qt::ElideLeft);
        tabs->setUsesScrollButtons(false);
        tabs->setDocumentMode(true);

        // PhyClass is passed on only as the parent of the button group. The page itself gets its
        // parent from addTab, and its title stays empty until retranslateUi.
        buildModes(PhyClass);
        tabs->addTab(tab0, QString());
        buildRegisters();
        tabs->addTab(tab1, QString());

        // Each call places the second widget right after the first, so the chain has to be built
        // from front to back. It runs through the first page, the tab widget, D0 to D15 and the
        // buttons.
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
        // The window opens on the page with the mode controls.
        tabs->setCurrentIndex(0);
        QMetaObject::connectSlotsByName(PhyClass);
    }

    // Puts "0000" into all sixteen register fields too, so a call after loading discards what they
    // show.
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
            // The number is appended outside the translated text, so one translation entry serves
            // all the rows, from "Регистр 0" to "Регистр 15".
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

    // Forces the text to be read as HTML instead of letting the label detect it. A caption with a
    // literal "<" or "&" would therefore need escaping.
    static QLabel* richCaption(UiForm::Grid& g, const char* name, int row, int col)
    {
        QLabel* l = g.caption(name, row, col);
        l->setTextFormat(Qt::RichText);
        return l;
    }

    void buildModes(QWidget* PhyClass)
    {
        tab0 = new QWidget();
        tab0->setObjectName(QString::fromUtf8("tab0"));
        // The width 404 is cut to the form's 400 by Grid.
        UiForm::Grid g(tab0, "gridLayoutWidget_2", QRect(0, 0, 404, 200), "gridLayout_2", 2, {10, 3, 10, 0});
        gridLayoutWidget_2 = g.widget;
        gridLayout_2 = g.layout;
        // Captions stand in column 0 and their controls in column 2 of the same row. The order of
        // creation differs from the order on screen: name_17 goes to row 8 and name_18 to row 2.
        name_16 = richCaption(g, "name_16", 0, 0);
        chkMDI = g.add<QCheckBox>("chkMDI", 0, 2);
        chkMDI->setLayoutDirection(Qt::LeftToRight);
        label_24 = g.label("label_24", 0, 1, Qt::AlignCenter);
        name_17 = g.caption("name_17", 8, 0);
        chkAN = g.add<QCheckBox>("chkAN", 2, 2);
        chkAN->setLayoutDirection(Qt::LeftToRight);
        sAn0 = richCaption(g, "sAn0", 3, 0);
        sAn1 = richCaption(g, "sAn1", 4, 0);
        sAn2 = richCaption(g, "sAn2", 5, 0);
        sAn3 = richCaption(g, "sAn3", 6, 0);
        An0 = g.add<QRadioButton>("An0", 3, 2);
        // The group is no widget and has no place in the layout; as a child of PhyClass it is
        // deleted with the window.
        modeAN = new QButtonGroup(PhyClass);
        modeAN->setObjectName(QString::fromUtf8("modeAN"));
        An1 = g.add<QRadioButton>("An1", 4, 2);
        An2 = g.add<QRadioButton>("An2", 5, 2);
        An3 = g.add<QRadioButton>("An3", 6, 2);
        // A QButtonGroup is exclusive by default. Without an explicit id the buttons get negative
        // ones, starting with -2 for An0, so an id from this group can't be used as a mode index
        // of 0 to 3.
        for (QRadioButton* b : {An0, An1, An2, An3})
            modeAN->addButton(b);
        name_24 = richCaption(g, "name_24", 1, 0);
        modeMDI = g.add<QRadioButton>("modeMDI", 1, 2);
        name_18 = richCaption(g, "name_18", 2, 0);
        Pbo = g.add<QComboBox>("Pbo", 7, 2);
        // Matches the column's minimum width of 95 and the row height of 20. The list gets no
        // entries in this class.
        Pbo->setMaximumSize(QSize(95, 20));
        sPbo = richCaption(g, "sPbo", 7, 0);
        // Nine rows of 20 with eight gaps of 2 and the top margin of 3 take 199 of the 200 pixels
        // given to the grid.
        g.sizes({265, 20, 95}, 9);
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
        UiForm::Grid g(tab1, "gridLayoutWidget", QRect(0, 0, 399, 216), "gridLayout", 3, {10, 5, 0, 0});
        gridLayoutWidget = g.widget;
        gridLayout = g.layout;
        // The headings cover columns 0 to 3 and 5 to 8; column 4 stays free as the gap between the
        // halves.
        lab_m = g.heading("lab_m", 0, 0, 4);
        lab_m_2 = g.heading("lab_m_2", 0, 5, 4);
        const QFont plainFont = UiForm::weightFont(false);
        for (int i = 0; i < 16; ++i) {
            // Registers 0 to 7 fill the left half and 8 to 15 the right, in rows 1 to 8. For i =
            // 11 the row is 1 + 3 = 4, with the caption in column 5, "0x" in 6 and D11 in 7.
            const int row = 1 + i % 8;
            const bool left = i < 8;
            name[i] = g.caption(nameNames[i], row, left ? 0 : 5);
            if (i >= 2)
                name[i]->setFont(plainFont);
            x0[i] = g.label(xNames[i], row, left ? 2 : 6, Qt::AlignCenter);
            D[i] = g.field(dNames[i], row, left ? 3 : 7);
            D[i]->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        }
        label_5 = g.label("label_5", 1, 1);
        label_19 = g.label("label_19", 1, 4, Qt::AlignCenter);
        label_4 = g.label("label_4", 1, 8);
        // The widths add up to 360; eight gaps of 3 and the left margin of 10 make 394, within the
        // grid's 399.
        g.sizes({115, 10, 10, 40, 10, 115, 10, 40, 10}, 9);
    }
};
