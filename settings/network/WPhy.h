#pragma once
// The Ethernet PHY window: sixteen register writes of the record's PhyCfg in a working
// copy. Page "Режимы" sets mode bits of three of the values, page "Дополнительно" (at
// service levels 4 and 10) shows all sixteen; "Тест" sends the form's writes to the
// connected controller without storing them. A plain widget; the factory wraps it.
#include "config/DevNetCfg.h"
#include "settings/network/Ui_PhyClass.h"
#include <QWidget>
#include <memory>

class DevIdent;
class TDevThread;

class WPhy : public QWidget
{
    Q_OBJECT
public:
    WPhy(TDevThread* link, DevIdent* ident, PhyCfg* block, int level, bool connected);
    ~WPhy() override;

    Ui_PhyClass ui;

    // Register numbers and default values of the sixteen entries.
    static const quint16 Regs[PhyEntries];
    static const quint16 Defaults[PhyEntries];

signals:
    void reqClose(QString title, bool saved);

public slots:
    void Quit();
    void Save();
    void Default();
    void Conn(bool on);
    void Test();
    void ChkMDI(bool on);
    void ModeMDI(bool on);
    void ChkAN(bool on);
    void ModeAN(int id);
    void ModePBO(int index);

private:
    void loadForm();
    void readForm();

    PhyCfg* block;
    std::unique_ptr<PhyCfg> work;
    TDevThread* link;
};
