#pragma once
// The codec-chip window: the twenty initialisation register writes of the record's
// CodecInitCfg, eighteen of them shown as two hexadecimal digits. A plain widget; the
// factory wraps it. Every save rebuilds the block from the form, registers 0 and 1 with
// the value 0.
#include "config/DevAudioCfg.h"
#include "settings/network/Ui_CodecClass.h"
#include <QWidget>

class WCodec : public QWidget
{
    Q_OBJECT
public:
    WCodec(CodecInitCfg* block, int level);

    Ui_CodecClass ui;

    // Register numbers and default values in word order.
    static const quint8 Regs[CodecInitWords];
    static const quint8 Defaults[CodecInitWords];

signals:
    void reqClose(QString title, bool saved);

public slots:
    void Quit();
    void Save();
    void Default();

private:
    void loadForm();
    void readForm();

    CodecInitCfg* block;
    CodecInitCfg work;
};
