#pragma once
// The board identity window: shows the identity the record carries and edits the board
// block BoardCfg in place (there is no working copy): the description at every level,
// the Ethernet address, serial number and date at service levels 3 and 10.
#include "config/DevNetCfg.h"
#include <QMdiSubWindow>

class DevIdent;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;

class WDevBoard : public QMdiSubWindow
{
    Q_OBJECT
public:
    WDevBoard(QWidget* mainWindow, DevIdent* ident, BoardCfg* block, int level);

    // The first four bytes of every board's Ethernet address, a setting of the build.
    static const quint8 MacPrefix[4];

    QLabel* model = nullptr;
    QLabel* mac = nullptr;
    QLabel* serialLabel = nullptr; // below levels 3 and 10
    QSpinBox* serial = nullptr;    // at levels 3 and 10
    QLabel* dateLabel = nullptr;
    QDateEdit* date = nullptr;
    QLabel* dspVer = nullptr;
    QLabel* mcuVer = nullptr;
    QLabel* dspDie = nullptr;
    QLabel* mcuUid = nullptr;
    QLabel* dspChip = nullptr;
    QCheckBox* editText = nullptr;
    QTextEdit* text = nullptr;
    QPushButton* button = nullptr;

signals:
    void reqClose(QString title, bool saved);

public slots:
    void Quit();
    void chgEn(bool on);
    void chgTxt();
    void chgSn(int n);

private:
    bool editsIdentity() const { return level == 3 || level == 10; }
    void load();
    void writeDefaults();
    static QString macText(const quint8* bytes);

    DevIdent* ident;
    BoardCfg* block;
    int level;
};
