#pragma once
// The designer form of the codec-chip window: eighteen two-digit register fields in two
// columns and the button row. It builds and labels only.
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
        QLineEdit* const f[18] = {Rate, Clk, Div, Pll_J, Pll_HD, Pll_LD, Pll_R, Pll, Path,
                                  SrlA, SrlB, Flt, Pwr1, Pwr2, Pwr3, Pwr4, DacL, DacR};
        return i >= 0 && i < 18 ? f[i] : nullptr;
    }

    void setupUi(QWidget* CodecClass)
    {
        if (CodecClass->objectName().isEmpty())
            CodecClass->setObjectName(QString::fromUtf8("CodecClass"));
        CodecClass->resize(400, 350);
        CodecClass->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        CodecClass->setMinimumSize(QSize(400, 350));
        CodecClass->setMaximumSize(QSize(400, 350));

        layoutWidget = new QWidget(CodecClass);
        layoutWidget->setObjectName(QString::fromUtf8("layoutWidget"));
        layoutWidget->setGeometry(QRect(0, 320, 401, 36));
        horizontalLayout_2 = new QHBoxLayout(layoutWidget);
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        bReset = button("bReset");
        bSave = button("bSave");
        bClose = button("bClose");
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);

        line = new QFrame(CodecClass);
        line->setObjectName(QString::fromUtf8("line"));
        line->setGeometry(QRect(0, 300, 400, 20));
        line->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);

        gridLayoutWidget = new QWidget(CodecClass);
        gridLayoutWidget->setObjectName(QString::fromUtf8("gridLayoutWidget"));
        gridLayoutWidget->setGeometry(QRect(0, 0, 403, 233));
        gridLayout = new QGridLayout(gridLayoutWidget);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        gridLayout->setSpacing(3);
        gridLayout->setContentsMargins(0, 5, 0, 0);

        QFont boldFont;
        boldFont.setBold(true);
        boldFont.setWeight(75);
        QFont plainFont;
        plainFont.setBold(false);
        plainFont.setWeight(50);
        lab_m = label("lab_m");
        lab_m->setFont(boldFont);
        lab_m->setAlignment(Qt::AlignCenter);
        lab_m->setWordWrap(true);
        lab_m->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
        lab_m->setMinimumSize(QSize(0, 0));
        gridLayout->addWidget(lab_m, 0, 1, 1, 8);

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
        QLineEdit** const fields[18] = {&Rate, &Clk, &Div, &Pll_J, &Pll_HD, &Pll_LD, &Pll_R, &Pll, &Path,
                                        &SrlA, &SrlB, &Flt, &Pwr1, &Pwr2, &Pwr3, &Pwr4, &DacL, &DacR};
        for (int i = 0; i < 18; ++i) {
            const int row = 1 + i % 9;
            const bool left = i < 9;
            name[i] = label(nameNames[i]);
            name[i]->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
            name[i]->setMinimumSize(QSize(0, 0));
            name[i]->setWordWrap(true);
            if (i >= 2)
                name[i]->setFont(plainFont);
            gridLayout->addWidget(name[i], row, left ? 1 : 6);
            x0[i] = label(xNames[i]);
            x0[i]->setAlignment(Qt::AlignCenter);
            gridLayout->addWidget(x0[i], row, left ? 3 : 7);
            auto* e = new QLineEdit(gridLayoutWidget);
            e->setObjectName(QString::fromUtf8(fieldNames[i]));
            e->setMinimumSize(QSize(40, 0));
            e->setMaximumSize(QSize(40, 16777215));
            e->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
            e->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
            gridLayout->addWidget(e, row, left ? 4 : 8);
            *fields[i] = e;
        }
        Rate->setMaxLength(2);
        label_8 = label("label_8");
        gridLayout->addWidget(label_8, 1, 0);
        label_5 = label("label_5");
        gridLayout->addWidget(label_5, 1, 2);
        label_19 = label("label_19");
        label_19->setAlignment(Qt::AlignCenter);
        gridLayout->addWidget(label_19, 1, 5);
        label_4 = label("label_4");
        gridLayout->addWidget(label_4, 1, 9);
        const int widths[10] = {20, 80, 10, 10, 30, 60, 80, 10, 30, 20};
        for (int c = 0; c < 10; ++c)
            gridLayout->setColumnMinimumWidth(c, widths[c]);
        for (int r = 0; r < 10; ++r)
            gridLayout->setRowMinimumHeight(r, 20);

        for (int i = 0; i + 1 < 18; ++i)
            QWidget::setTabOrder(*fields[i], *fields[i + 1]);
        QWidget::setTabOrder(DacR, bReset);
        QWidget::setTabOrder(bReset, bSave);
        QWidget::setTabOrder(bSave, bClose);

        retranslateUi(CodecClass);
        QMetaObject::connectSlotsByName(CodecClass);
    }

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
            field(i)->setInputMask(tr("HH; "));
            field(i)->setText(tr("00"));
        }
        for (QLabel* l : {label_4, label_5, label_19, label_8})
            l->setText(QString());
    }

private:
    static QString tr(const char* s) { return QCoreApplication::translate("CodecClass", s, nullptr); }

    QPushButton* button(const char* objName)
    {
        auto* b = new QPushButton(layoutWidget);
        b->setObjectName(QString::fromUtf8(objName));
        b->setMinimumSize(QSize(75, 23));
        b->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed));
        horizontalLayout_2->addWidget(b);
        return b;
    }
    QLabel* label(const char* objName)
    {
        auto* l = new QLabel(gridLayoutWidget);
        l->setObjectName(QString::fromUtf8(objName));
        return l;
    }
};
