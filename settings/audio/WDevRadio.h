#pragma once
// The settings window of one radio port: the "Режим" page first, then the pages of
// the interface mode it shows, built anew whenever the mode or the device changes.
// It edits a copy of the port's block and copies it back when saved.
#include "config/DevPort.h"
#include "config/DevAudioCfg.h"
#include "widgets/WSettingsWin.h"

class WDevRadioMode;
class WDevRadioPage;

class WDevRadio : public WSettingsWin
{
    Q_OBJECT
public:
    static constexpr int PageSlots = 10;

    WDevRadio(QWidget* mainWindow, RadioPortCfg* block, int port, int level);

    WDevRadioPage* page(int slot) const { return slot >= 0 && slot < PageSlots ? pages[slot] : nullptr; }
    WDevRadioMode* modePage() const;

signals:
    void chgMode(DevPort port, quint16 mode);

public slots:
    void setMode(quint16 mode);

protected:
    void loadAll(const void* work) override;
    bool storeAll(void* work) override;
    void defaultsAll() override;

private:
    int port;
    WDevRadioPage* pages[PageSlots] = {};
};
