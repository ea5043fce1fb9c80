#pragma once
// The front of a DM-series mobile radio: the model number read into the title
// and the variant, the DM keys, indicators on the display and three LEDs, PTT
// keyed for at most two minutes, and at service levels 8 and 10 the PUI test
// row and a text-message form with its log.
#include "terminal/panels/TTermRad.h"
#include <QLineEdit>
#include <QTextEdit>

// A field of digits under an input mask. The mask keeps a blank for every digit not
// typed, and a click lands the cursor on any of them, so the digits typed there would
// run into the mask's end and be lost. A click in the blanks behind the last digit puts
// the cursor right after that digit instead. A click on the digits leaves the cursor
// where the line edit puts it, before the digit clicked, which a digit typed then
// replaces; a drag selects from where it was pressed.
class TDigitField : public QLineEdit
{
protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TTermDm : public TTermRad
{
    Q_OBJECT
public:
    TTermDm(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int level);
    ~TTermDm() override;

    int panelVariant() const { return variant; }
    quint8 nextSeq() const { return tmsSeq; }
    QLineEdit* caiField() { return &caiNet; }
    QLineEdit* radioIdField() { return &radioId; }
    QTextEdit* messageEditor() { return &editor; }
    QTextEdit* messageLog() { return &log; }
    QPushButton* sendButton() { return &send; }

protected slots:
    void XcmpPelk() override;
    void XcmpInd() override;
    void XcmpModel() override;
    void TmsAck() override;
    void TmsTxt() override;

private slots:
    void tmsPressed();

private:
    void buildPanel();
    void clearPanel();
    void logLine(quint8 seq, quint32 addr, const QString& tail);

    int variant = 0;
    QLabel caiLabel;
    QLabel idLabel;
    TDigitField caiNet;
    TDigitField radioId;
    QTextEdit editor;
    QTextEdit log;
    QPushButton send;
    quint8 tmsSeq = 0;
};
