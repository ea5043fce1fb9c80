#pragma once
// The Ethernet MAC window: the twelve MAC registers of the record's MacCfg, edited as
// four hexadecimal digits each in a working copy. A plain widget; the window factory
// wraps it in a sub-window. "Тест" only follows the connection.
#include "config/DevNetCfg.h"
#include "settings/network/Ui_MacClass.h"
#include <QWidget>
#include <memory>

class DevIdent;
class TDevThread;

class WMac : public QWidget
{
    Q_OBJECT
public:
    WMac(TDevThread* link, DevIdent* ident, MacCfg* block, int level, bool connected);
    ~WMac() override;

    Ui_MacClass ui;

signals:
    void reqClose(QString title, bool saved);

public slots:
    void Quit();
    void Save();
    void Default();
    void Conn(bool on);
    void Test(bool on);

private:
    QLineEdit* field(int reg) const;
    void loadForm();
    void readForm();

    MacCfg* block;
    std::unique_ptr<MacCfg> work;
    TDevThread* link;
};
