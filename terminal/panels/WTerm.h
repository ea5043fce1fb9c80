#pragma once
// The terminal's dock: one row per IP channel (a button that starts and stops
// the channel, a LED for its XCMP link) and the group button. It creates the
// radio panel that a channel's radio announces, relays between the panels and
// the two engines (audio run, loudspeaker levels, PTT, RTP targets and
// sources), decides which channel is heard, and opens the group window.
#include "config/TTermNetCfg.h"
#include "terminal/panels/TTermGrp.h"
#include "terminal/panels/TTermRad.h"
#include <QDockWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QSignalMapper>

class QMdiArea;
class QMdiSubWindow;
class TGraphicsLed;
class TTermFifoSet;
class TThreadAud;
class TThreadNet;

class WTerm : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int Channels = 8;
    static constexpr int RxBufBytes = 520; // longest record of an XCMP receive ring
    static constexpr int PelkBytes = 44;

    WTerm(QWidget* mainWindow, QMdiArea* mdi, TThreadNet* net, TThreadAud* aud, TTermFifoSet* fifos, int level);
    ~WTerm() override;

    void setServiceLevel(int level);

    // What the dock shows, for the tests.
    QPushButton* channelButton(int n) { return &buttons[n]; }
    QPushButton* groupButton() { return &group; }
    TGraphicsLed* statusLed(int n) { return leds[n]; }
    TTermRad* panel(int n) const { return panels[n]; }
    TTermGrp* groupWindow() const { return grp; }
    quint16 pttMaskValue() const { return pttMask; }
    static quint16 connectedMask() { return connMask; }

signals:
    void netRun(quint8 num, bool en);
    void audRun(quint8 num, bool en);
    void audLvl(quint8 num, qreal v);
    void audPtt(quint8 num, bool en);
    void rtpDst(quint8 num, TNetRtpTarget dst);

public slots:
    void Enable(quint8 num, bool en);

private slots:
    void toggledButtonRad(int num);
    void toggledButtonGroup(bool on);
    void rxpXcmp(int num);
    void stsCfg(quint8 num, bool en, QString name);
    void stsNet(quint8 num, TNetSts_Enum sts);
    void srcRtp(quint8 num, TNetRtpTarget src);
    void destroyedTerm(int num);
    void rdyRad(int num);
    void volTerm(int num);
    void pttTerm(int num);
    void runGroup(quint8 num);
    void pttGroup(bool en);
    void destroyedGroup();
    void mdiActive(QMdiSubWindow* w);
    void errNet(quint8 num, qint8 err);
    void audVox(bool en);

private:
    void openGroup();
    void closeGroup(bool now = false);
    // Removes channel num's panel; `now` deletes it at once (shut-down), otherwise it
    // goes once the current event has been handled: the call may come from inside
    // the panel's own close handler.
    void closeTerm(int num, bool now = false);
    void routeRx(int num);
    void unrouteRx(int num);
    TTermRad* makePanel(int kind, int num);

    int level = 1;
    QWidget* mainWindow = nullptr;
    QPointer<QMdiArea> mdi; // the main window may remove it first at shut-down
    TThreadNet* net = nullptr;
    TThreadAud* aud = nullptr;
    TTermFifoSet* fifos = nullptr;
    QPushButton buttons[Channels];
    QPushButton group;
    QSignalMapper mapButtons, mapDelete, mapReady, mapVolume, mapPtt, mapRx;
    TGraphicsLed* leds[Channels] = {};
    QPointer<TTermRad> panels[Channels];
    QPointer<TTermGrp> grp;
    quint16 pttMask = 0;
    quint8 rxBuf[RxBufBytes];

    static quint16 connMask;
};
