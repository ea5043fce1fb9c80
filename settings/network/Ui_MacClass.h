/*
 * Lays out one grid row for each register, with the caption in column 0, port 0 in column 3 and
 * port 1 in column 6, each field preceded by its "0x" label. setupUi creates and names the
 * widgets, then calls retranslateUi, which needs all of them to exist, and finally
 * connectSlotsByName, which finds children by the object names given before. Values are neither
 * read nor stored here; the owner goes through the public field pointers.
 */
#pragma once
// The designer form of the Ethernet MAC window: twelve register fields (six registers of
// the two ports) and the button row. It builds and labels only.
#include "settings/network/UiForm.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>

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
        UiForm::fixTop(MacClass, "MacClass");
        line = UiForm::separator(MacClass);
        // The height 31 is cut to 30, the space left between y 320 and the form's foot at 350.
        UiForm::buttonRow(MacClass, 31, layoutWidget, horizontalLayout_2, horizontalSpacer,
                          {{&bTest, "bTest"}, {&bReset, "bReset"}, {&bSave, "bSave"}, {&bClose, "bClose"}},
                          horizontalSpacer_2);
        // A checkable button stays pressed until the next click, so its state can be read as on or
        // off.
        bTest->setCheckable(true);

        UiForm::Grid g(MacClass, "gridLayoutWidget", QRect(0, 0, 396, 164), "gridLayout", 3, {10, 5, 0, 0});
        gridLayoutWidget = g.widget;
        gridLayout = g.layout;
        const QFont boldFont = UiForm::weightFont(true);
        const QFont plainFont = UiForm::weightFont(false);
        // The numbers in the label names don't follow the rows: lab_3 captions row 2 and lab_2 row
        // 3. Go by the row argument when pairing a caption with its fields.
        lab_0 = g.caption("lab_0", 0, 0);
        lab_0->setFont(boldFont);
        lab_1 = g.caption("lab_1", 1, 0);
        lab_3 = g.caption("lab_3", 2, 0);
        lab_2 = g.caption("lab_2", 3, 0);
        lab_9 = g.caption("lab_9", 4, 0);
        lab_10 = g.caption("lab_10", 5, 0);
        lab_11 = g.caption("lab_11", 6, 0);
        for (QLabel* l : {lab_2, lab_9, lab_10, lab_11})
            l->setFont(plainFont);
        label_8 = g.label("label_8", 0, 2);
        label = g.label("label", 0, 3, Qt::AlignCenter);
        label->setFont(boldFont);
        label_10 = g.label("label_10", 1, 2, Qt::AlignCenter);
        label_6 = g.label("label_6", 2, 2, Qt::AlignCenter);
        label_9 = g.label("label_9", 3, 2, Qt::AlignCenter);
        label_7 = g.label("label_7", 4, 2, Qt::AlignCenter);
        label_14 = g.label("label_14", 5, 2, Qt::AlignCenter);
        label_15 = g.label("label_15", 6, 2, Qt::AlignCenter);
        // No tab order is set, so the focus follows the order of creation: the buttons, then port
        // 0 from top to bottom, then port 1. Moving these lines changes the keyboard path.
        FFR_0 = g.field("FFR_0", 1, 3);
        FLOW_0 = g.field("FLOW_0", 2, 3);
        HTH_0 = g.field("HTH_0", 3, 3);
        HTL_0 = g.field("HTL_0", 4, 3);
        VLAN_0 = g.field("VLAN_0", 5, 3);
        RTP_0 = g.field("RTP_0", 6, 3);
        label_3 = g.label("label_3", 1, 4);
        label_11 = g.label("label_11", 1, 5, Qt::AlignCenter);
        FFR_1 = g.field("FFR_1", 1, 6);
        FLOW_1 = g.field("FLOW_1", 2, 6);
        HTH_1 = g.field("HTH_1", 3, 6);
        HTL_1 = g.field("HTL_1", 4, 6);
        VLAN_1 = g.field("VLAN_1", 5, 6);
        label_18 = g.label("label_18", 2, 5, Qt::AlignCenter);
        label_2 = g.label("label_2", 0, 6, Qt::AlignCenter);
        label_2->setFont(boldFont);
        label_16 = g.label("label_16", 3, 5, Qt::AlignCenter);
        RTP_1 = g.field("RTP_1", 6, 6);
        label_13 = g.label("label_13", 4, 5, Qt::AlignCenter);
        label_12 = g.label("label_12", 5, 5, Qt::AlignCenter);
        label_17 = g.label("label_17", 6, 5, Qt::AlignCenter);
        label_4 = g.label("label_4", 1, 7);
        label_5 = g.label("label_5", 1, 1);
        // The widths add up to 360; seven gaps of 3 and the left margin of 10 make 391, within the
        // grid's 396. Seven rows of 20 with six gaps and the top margin of 5 take 163 of its 164.
        g.sizes({230, 10, 10, 40, 10, 10, 40, 10}, 7);

        retranslateUi(MacClass);
        QMetaObject::connectSlotsByName(MacClass);
    }

    // Sets every register field back to "0000" along with the captions, so values have to be
    // loaded after this call.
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
        // Four hexadecimal digits hold one 16-bit value. The mask is set first, so that the zeros
        // are fitted into it.
        for (QLineEdit* e : {FFR_0, FLOW_0, HTH_0, HTL_0, VLAN_0, RTP_0, FFR_1, FLOW_1, HTH_1, HTL_1, VLAN_1, RTP_1}) {
            e->setInputMask(tr("HHHH; "));
            e->setText(tr("0000"));
        }
    }

private:
    // The class is no QObject and inherits no tr(); this one looks texts up under the context
    // "MacClass", which translation files must use as well.
    static QString tr(const char* s) { return QCoreApplication::translate("MacClass", s, nullptr); }
};
