/*
 * Builds the child widgets of the window given to setupUi and keeps pointers to them in public
 * members. The buttons, separator and grid come first, then the fields and the tab order;
 * retranslateUi follows because it dereferences the finished widgets. field() hands the same
 * fields out by index, so the pointer tables, object names and captions must all keep one common
 * order. The pointers hold nothing usable until setupUi has run.
 */
#pragma once
// The designer form of the codec-chip window: eighteen two-digit register fields in two
// columns and the button row. It builds and labels only.
#include "settings/network/UiForm.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>

class Ui_CodecClass
{
public:
    QWidget* layoutWidget;
    QHBoxLayout* horizontalLayout_2;
    QSpacerItem* horizontalSpacer;
    QPushButton* bReset;
    QPushButton* bSave;
    QPushButton* bClose;
    QSpacerItem* horizontalSpacer_2;
    QFrame* line;
    QWidget* gridLayoutWidget;
    QGridLayout* gridLayout;
    QLabel* lab_m;
    QLabel* name[18]; // name_0 .. name_17, in field order
    QLabel* x0[18];   // the "0x" labels before the fields
    QLineEdit *Rate, *Clk, *Div, *Pll_J, *Pll_HD, *Pll_LD, *Pll_R, *Pll, *Path;
    QLineEdit *SrlA, *SrlB, *Flt, *Pwr1, *Pwr2, *Pwr3, *Pwr4, *DacL, *DacR;
    QLabel *label_8, *label_5, *label_19, *label_4;

    // The fields in word order (words 2 to 19 of the block).
    QLineEdit* field(int i) const
    {
        // The table is built from the members on each call, so setupUi must have run. Index i
        // belongs to word i + 2: field(0) is Rate for word 2, field(17) is DacR for word 19.
        QLineEdit* const f[18] = {Rate, Clk, Div, Pll_J, Pll_HD, Pll_LD, Pll_R, Pll, Path,
                                  SrlA, SrlB, Flt, Pwr1, Pwr2, Pwr3, Pwr4, DacL, DacR};
        return i >= 0 && i < 18 ? f[i] : nullptr;
    }

    void setupUi(QWidget* CodecClass)
    {
        UiForm::fixTop(CodecClass, "CodecClass");
        CodecClass->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        UiForm::buttonRow(CodecClass, 36, layoutWidget, horizontalLayout_2, horizontalSpacer,
                          {{&bReset, "bReset"}, {&bSave, "bSave"}, {&bClose, "bClose"}}, horizontalSpacer_2);
        line = UiForm::separator(CodecClass);

        // Grid cuts the width 403 to the form's 400, just as buttonRow cut the height 36 to 30.
        UiForm::Grid g(CodecClass, "gridLayoutWidget", QRect(0, 0, 403, 233), "gridLayout", 3, {0, 5, 0, 0});
        gridLayoutWidget = g.widget;
        gridLayout = g.layout;
        lab_m = g.heading("lab_m", 0, 1, 8);

        static const char* const nameNames[18] = {"name_0", "name_1", "name_2", "name_3", "name_4", "name_5",
                                                  "name_6", "name_7", "name_8", "name_9", "name_10", "name_11",
                                                  "name_12", "name_13", "name_14", "name_15", "name_16", "name_17"};
        static const char* const xNames[18] = {"label_10", "label_6", "label_9", "label_7", "label_14", "label_15",
                                               "label_20", "label_21", "label_11", "label_24", "label_18",
                                               "label_16", "label_13", "label_12", "label_17", "label_22",
                                               "label_23", "label_25"};
        static const char* const fieldNames[18] = {"Rate", "Clk", "Div", "Pll_J", "Pll_HD", "Pll_LD",
                                                   "Pll_R", "Pll", "Path", "SrlA", "SrlB", "Flt",
                                                   "Pwr1", "Pwr2", "Pwr3", "Pwr4", "DacL", "DacR"};
        // Addresses of the members, so that the loop can fill them. field() can't serve here,
        // since it reads pointers that are not set yet.
        QLineEdit** const fields[18] = {&Rate, &Clk, &Div, &Pll_J, &Pll_HD, &Pll_LD, &Pll_R, &Pll, &Path,
                                        &SrlA, &SrlB, &Flt, &Pwr1, &Pwr2, &Pwr3, &Pwr4, &DacL, &DacR};
        const QFont plainFont = UiForm::weightFont(false);
        for (int i = 0; i < 18; ++i) {
            // Fields 0 to 8 go to the left half and 9 to 17 to the right, both in rows 1 to 9.
            // Flt, i = 11, lands in row 3 with its caption in column 6, "0x" in 7 and the field in
            // 8.
            const int row = 1 + i % 9;
            const bool left = i < 9;
            name[i] = g.caption(nameNames[i], row, left ? 1 : 6);
            if (i >= 2)
                name[i]->setFont(plainFont);
            x0[i] = g.label(xNames[i], row, left ? 3 : 7, Qt::AlignCenter);
            *fields[i] = g.field(fieldNames[i], row, left ? 4 : 8);
            (*fields[i])->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        }
        Rate->setMaxLength(2);
        label_8 = g.label("label_8", 1, 0);
        label_5 = g.label("label_5", 1, 2);
        label_19 = g.label("label_19", 1, 5, Qt::AlignCenter);
        label_4 = g.label("label_4", 1, 9);
        // The 40-pixel fields widen columns 4 and 8 beyond their 30, so the columns need 370
        // pixels; nine gaps of 3 make it 397, still within the form's 400.
        g.sizes({20, 80, 10, 10, 30, 60, 80, 10, 30, 20}, 10);

        for (int i = 0; i + 1 < 18; ++i)
            QWidget::setTabOrder(*fields[i], *fields[i + 1]);
        QWidget::setTabOrder(DacR, bReset);
        QWidget::setTabOrder(bReset, bSave);
        QWidget::setTabOrder(bSave, bClose);

        retranslateUi(CodecClass);
        QMetaObject::connectSlotsByName(CodecClass);
    }

    // Besides the captions this puts "00" into every field, so a call after loading drops the
    // values shown.
    void retranslateUi(QWidget* CodecClass)
    {
        static const char* const captions[18] = {"Rate", "Clk", "Div", "PLL J", "PLL HD", "PLL LD",
                                                 "PLL R", "PLL", "Path", "Srl A", "Srl B", "Flt",
                                                 "Power 1", "Power 2", "Power 3", "Power 4", "DAC L", "DAC R"};
        CodecClass->setWindowTitle(tr("Codec"));
        bReset->setText(tr("Сброс"));
        bSave->setText(tr("Сохранить"));
        bClose->setText(tr("Закрыть"));
        lab_m->setText(tr("Регистры инициализации аудио кодека"));
        for (int i = 0; i < 18; ++i) {
            name[i]->setText(tr(captions[i]));
            x0[i]->setText(tr("0x"));
            // The mask precedes the text so that the text is laid into it. A position left blank
            // is missing from text(), which then returns fewer digits.
            field(i)->setInputMask(tr("HH; "));
            field(i)->setText(tr("00"));
        }
        for (QLabel* l : {label_4, label_5, label_19, label_8})
            l->setText(QString());
    }

private:
    static QString tr(const char* s) { return QCoreApplication::translate("CodecClass", s, nullptr); }
};
