#pragma once
// The base of every radio front panel: an MDI sub-window for one IP channel.
// It owns the channel's XCMP and text-message codecs, the handshake with the
// radio (its RTP targets, readiness, the terminal's sources, the model
// request), the front (a scene with a grid of key buttons, title, volume dial,
// LEDs and the emulated display), the PTT key of the fronts that have one (held
// for the PTT limit at most, released when the radio stops transmitting), the
// PUI test row and the signals to the terminal dock. The variants decide what
// the front looks like.
#include "config/TTermNetCfg.h"
#include "terminal/engine/TTms.h"
#include "terminal/engine/TXcmp.h"
#include "terminal/panels/TTermDisplay.h"
#include "widgets/TTermLed.h"
#include <QDial>
#include <QDoubleSpinBox>
#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QHash>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalMapper>
#include <QTimer>

class TFifo;
class QGraphicsProxyWidget;

class TTermRad : public QMdiSubWindow
{
    Q_OBJECT
public:
    static constexpr int KeyCount = 30;
    static constexpr int LedCount = 9;
    static constexpr int PttLimitMs = 120000;
    static constexpr int TestPressMs = 100;
    static constexpr quint16 PuiPtt = 1;

    // The channel's XCMP rings and the text-message rings of the same channel.
    TTermRad(const QString& name, TFifo* xcmpTx, TFifo* xcmpRx, TFifo* tmsTx, TFifo* tmsRx, int level);
    ~TTermRad() override;

    // Key 0 is the PTT key of the fronts that have one, and their only checkable key: on
    // any other panel it never shows pressed, isPtt answers false and setPtt does nothing.
    virtual bool isPtt();
    virtual void setPtt(bool on);

    void srcRtp(const TNetRtpTarget src);
    qreal getVol();
    quint8 isReady() const { return ready; }
    // The codec the dock hands the announcing vendor broadcast to.
    TXcmp* codec() { return &xcmp; }
    // Takes both codecs off their receive rings: a panel on its way out reads nothing more.
    void detachRings();
    const TNetRtpTarget& getDst() const { return dst; }

    // How long PTT may stay keyed, for a front built after this call (tests shorten it).
    void setPttLimit(int ms) { pttLimit = ms; }

    // What the panel shows, for the dock and the tests.
    bool srcIsKnown() const { return srcKnown; }
    const TTermDisplay& displayWidget() const { return display; }
    const TTermLed& led(int i) const { return leds[i]; }
    QPushButton* key(int i) { return &keys[i]; }
    QDial* volumeDial() { return &dial; }
    const QLabel& titleLabel() const { return title; }
    const QTimer& pttTimerRef() const { return pttTimer; }
    const QTimer& testTimer() const { return tstTimer; }
    const QLabel& testLabel() const { return tstLabel; }
    QPushButton* testButton() { return &tstButton; }
    QDoubleSpinBox* testPeriod() { return &tstPeriod; }
    QGraphicsProxyWidget* item(quint16 id) const { return items.value(id); }
    const QGraphicsScene& frontScene() const { return scene; }
    const QGraphicsWidget* frontWidget() const { return front; }
    QGraphicsGridLayout* frontGrid() const { return grid; }
    bool hasFront() const { return built; }

signals:
    void Delete();
    void RdyRad();
    void VolumeChange();
    void PttChange();

protected slots:
    virtual void XcmpPelk();
    virtual void XcmpDisp();
    virtual void XcmpInd();
    virtual void XcmpModel();
    virtual void XcmpTxCtrl(); // the radio stopped transmitting: the PTT key is released
    virtual void TmsAck();
    virtual void TmsTxt();
    void puiPressed(int pui);
    void puiReleased(int pui);
    // The toggle mapper: the PTT key pressed or released (PUI 1 only), then PttChange().
    void puiToggled(int pui);
    // The PTT timer: releases the PTT key, so no transmission outlasts the PTT limit.
    void pttRelease();

private slots:
    void VolumeLvl(int value);
    void tstPuiToggled(bool on);
    void tstPuiTimeout();

protected:
    void closeEvent(QCloseEvent* e) override;

    void addKey(quint8 index, bool checkable, int width, int height, const QString& text, const QString& icon,
                const QString& tip, int pui);
    // Puts a front widget into the scene under an item id and into the grid.
    QGraphicsProxyWidget* addItem(quint16 id, QWidget* w);
    void place(quint16 id, int row, int column, int rowSpan = 1, int columnSpan = 1,
               Qt::Alignment align = Qt::AlignCenter);
    void setTitle(const QString& text);
    // Fixes a front label at a height (and a width, when not negative), or at its text's
    // where that is larger: a label grows to its text rather than cut it.
    static void fixLabel(QLabel& l, int width, int height);
    void setDial(quint8 maximum, const QPalette& palette);
    // A copy of the window palette with the panel grey as window colour.
    QPalette panelPalette() const;
    void setupLed(int index, qreal w, qreal h, const QColor& on);
    // Adds the front to the scene; its preferred size becomes the minimum size and scene rectangle.
    void sizeFront();
    void fitFront();
    void removeKey(quint8 index);
    void removeKeys();
    void clearGrid();
    void resetSize();
    // The three mappers to puiToggled, puiPressed and puiReleased, and the PTT timer to
    // pttRelease; undone by disconnectKeys.
    void connectKeys();
    void disconnectKeys();

    int level = 1;
    quint8 ready = 0;
    bool srcKnown = false;
    TNetRtpTarget dst{};
    TNetRtpTarget src{};
    QGraphicsView view;
    QGraphicsScene scene;
    QGraphicsWidget* front = nullptr; // owned by the scene while in it, else by the panel
    QGraphicsGridLayout* grid = nullptr;
    QPushButton keys[KeyCount];
    QLabel title;
    QDial dial;
    const QColor panelGrey{230, 230, 230};
    TTermLed leds[LedCount];
    QTimer pttTimer;
    int pttLimit = PttLimitMs;
    TTermDisplay display;
    QHash<quint16, QGraphicsProxyWidget*> items;
    QSignalMapper toggleMapper;
    QSignalMapper pressMapper;
    QSignalMapper releaseMapper;
    TXcmp xcmp;
    TTms tms;
    quint32 tstState = 0;
    quint32 tstCode = 82;
    QLabel tstLabel;
    QDoubleSpinBox tstPeriod;
    QPushButton tstButton;
    QTimer tstTimer;
    bool built = false;
    TFifo* xcmpRxRing = nullptr;
    TFifo* tmsRxRing = nullptr;

private:
    void showTest(quint32 code, bool nextOn);
    void stopTest();
};
