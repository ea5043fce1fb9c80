// Live codec register control against the simulated controller: what the
// controller receives while "Контроль" is checked.
#include "AudioRig.h"
#include "config/DevAudioCfg.h"
#include "link/LinkRig.h"
#include "settings/audio/CodecLive.h"
#include "settings/audio/WDevCodecInp.h"
#include "settings/audio/WDevCodecInpPages.h"
#include "settings/audio/WDevCodecOut.h"
#include "settings/audio/WDevNtRecoder.h"
#include "settings/audio/WDevNtRecoderPages.h"
#include <QDial>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSpinBox>
#include <memory>

using namespace arig;

namespace {
// The codec words the controller received, in order: register << 8 | value.
QList<int> received()
{
    QList<int> w;
    // Packets with another id or with fewer than two bytes are skipped, so other traffic does not
    // count as codec words. The casts to quint8 keep a value such as 0x8A from sign-extending and
    // overwriting the register half of the word.
    for (const v612::SimPacket& p : v612::V612Sim::get().packets())
        if (p.id == 12 && p.data.size() >= 2)
            w << (quint8(p.data[0]) << 8 | quint8(p.data[1]));
    return w;
}

// Drops the values but keeps order and repeats, for tests that only care which registers were
// written: 19 << 8 | 0x1C becomes 19.
QList<int> regs(const QList<int>& words)
{
    QList<int> r;
    for (int w : words)
        r << (w >> 8);
    return r;
}

// The window must have a CodecLive among its child objects, since the result of findChild is used
// unchecked. An active timer means a send is pending.
QTimer& liveTimer(QObject* w) { return w->findChild<CodecLive*>()->timer; }
} // namespace

class TstCodecLive : public QObject
{
    Q_OBJECT
    QWidget mainWindow;
    // Built anew in init() and dropped in cleanup(), which runs after the test's local window is
    // gone, so the link outlives the window connected to it.
    std::unique_ptr<LinkRig> rig;

    // Wires a window as the factory does and reports the connection to it.
    template <class W>
    void wire(W* w)
    {
        // The connection has to exist before reqConn(), or the window would miss the report that
        // enables its control button. clear() follows settle() so that it comes after the report
        // has been delivered.
        connect(&rig->link, &TDevThread::conn, w, &W::connDev);
        rig->link.reqConn();
        rig->settle();
        rig->clear();
    }
    // Waits for the live send after the last change; returns the words sent.
    QList<int> sent(QSignalSpy& spy, int count)
    {
        QElapsedTimer since;
        since.start();
        if (spy.count() < count)
            spy.wait(5000);
        rig->settle();
        return received();
    }

private slots:
    void init()
    {
        // The simulator is a shared object that outlives the rigs, so it is reset before a new one
        // connects. If connecting fails here, Qt Test does not run the test function.
        v612::V612Sim::get().reset();
        rig.reset(new LinkRig);
        QVERIFY(rig->connectController());
    }
    void cleanup() { rig.reset(); }

    void inputSendsAfterTheControlsRestInWordOrder()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04;
        WDevCodecInp w(&mainWindow, 0, &b, 1);
        connect(&w, &WDevCodecInp::setReg, &rig->link, &TDevThread::codecReg);
        wire(&w);
        QPushButton* t = w.controlButton();
        QVERIFY(t->isEnabled() && !t->isChecked());
        click(t);
        QSignalSpy spy(&w, &WDevCodecInp::setReg);
        WDevCodecInpPga* p = w.pgaPage();
        QVERIFY(turn(p->dial[2], 6)); // the gain first, word 2
        QVERIFY(turn(p->dial[0], 3)); // then input 1 through three steps, word 0
        QElapsedTimer quiet;
        quiet.start();
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(5000));
        // The time is taken after the last key, so a send timed from the first change instead of
        // the last one could arrive too early for this bound.
        QVERIFY2(quiet.elapsed() >= 230, qPrintable(QString::number(quiet.elapsed())));
        // wait() returns once the handler that emitted the signal has finished, so a count of 2
        // shows both words leaving in the same send.
        QCOMPARE(spy.count(), 2);
        rig->settle();
        // Word order wins over the order of the changes: word 0 (register 19) precedes word 2
        // (register 15). Input 1 at step 3 lies above the amplifier bit, 3 << 3 | 0x04 = 0x1C, and
        // its three steps give one word.
        QCOMPARE(received(), (QList<int>{19 << 8 | 0x1C, 15 << 8 | 6}));
        QCOMPARE(bytes(b), QByteArray::fromHex("0400") + QByteArray(16, 0)); // the record stays
    }

    void changesWhileUncheckedAreNeverSent()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04; // amplifier on
        b.w[8] = 0x80; // automatic gain control on: the "АРУ" page is usable
        WDevCodecInp w(&mainWindow, 1, &b, 1);
        connect(&w, &WDevCodecInp::setReg, &rig->link, &TDevThread::codecReg);
        wire(&w);
        QVERIFY(turn(w.pgaPage()->dial[0], 2));
        QVERIFY(!liveTimer(&w).isActive());
        click(w.controlButton());
        // Checking the button starts nothing by itself: the dial turned before it left no note, so
        // word 0 is missing from the registers compared at the end.
        QVERIFY(!liveTimer(&w).isActive());
        QSignalSpy spy(&w, &WDevCodecInp::setReg);
        click(w.agcPage()->choice[1]); // word 4
        QVERIFY(spy.wait(5000));
        rig->settle();
        QCOMPARE(regs(received()), QList<int>{31}); // port 2's register of word 4
    }

    void uncheckingKeepsTheNotesForTheNextSend()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04;
        WDevCodecInp w(&mainWindow, 0, &b, 1);
        connect(&w, &WDevCodecInp::setReg, &rig->link, &TDevThread::codecReg);
        wire(&w);
        click(w.controlButton());
        QVERIFY(turn(w.pgaPage()->dial[0], 1));
        click(w.controlButton());
        // The button is released before the delay is over. Waiting for the timer to go quiet gives
        // a wrong send its chance to happen before the list is checked for being empty.
        QTRY_VERIFY_WITH_TIMEOUT(!liveTimer(&w).isActive(), 5000);
        rig->settle();
        QCOMPARE(received(), QList<int>());
        click(w.controlButton());
        QSignalSpy spy(&w, &WDevCodecInp::setReg);
        QVERIFY(turn(w.pgaPage()->dial[2], 1));
        QVERIFY(spy.wait(5000));
        rig->settle();
        // Word 0 was changed in the first checked spell and only word 2 in the second, yet both go
        // out, because a change noted while checked survives the release of the button.
        QCOMPARE(regs(received()), (QList<int>{19, 15}));
    }

    void connectionReportsEndLiveControl()
    {
        CodecInpCfg b{};
        b.w[0] = 0x04;
        WDevCodecInp w(&mainWindow, 0, &b, 1);
        connect(&w, &WDevCodecInp::setReg, &rig->link, &TDevThread::codecReg);
        wire(&w);
        // Another window opening has the link report the state again.
        click(w.controlButton());
        rig->link.reqConn();
        rig->settle();
        QVERIFY(!w.controlButton()->isChecked());
        QVERIFY(w.controlButton()->isEnabled());
        // The controller going away while changes wait: nothing goes out.
        click(w.controlButton());
        QVERIFY(turn(w.pgaPage()->dial[2], 3));
        // The slot is called directly while the rig's own link stays up, so a word sent by mistake
        // would still reach the simulator and show in received().
        w.connDev(false);
        QVERIFY(!w.controlButton()->isChecked());
        QVERIFY(!w.controlButton()->isEnabled());
        QVERIFY(!liveTimer(&w).isActive());
        rig->settle();
        QCOMPARE(received(), QList<int>());
    }

    void outputsSendTheirOwnRegisters_data()
    {
        // The source counts from the window's own radio: 0 is own TX, 1 own RX, 2 the other
        // radio's TX and 3 its RX. Port 1 with source 3 is therefore radio 1 RX.
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("reg");
        QTest::newRow("line, port 2, radio 1 RX") << false << 1 << 3 << 88;
        QTest::newRow("line, port 1, radio 2 RX") << false << 0 << 3 << 84;
        QTest::newRow("hp, port 1, own TX") << true << 0 << 0 << 47;
        QTest::newRow("hp, port 2, other TX") << true << 1 << 2 << 54;
    }
    void outputsSendTheirOwnRegisters()
    {
        QFETCH(bool, high);
        QFETCH(int, port);
        QFETCH(int, source);
        QFETCH(int, reg);
        CodecOutCfg b{};
        for (int i = 0; i < 4; ++i)
            b.w[i] = 0x0080; // mixed at 0 dB
        b.w[4] = 0x0009;     // amplifier on
        std::unique_ptr<WDevCodecOut> w;
        if (high)
            w.reset(new WDevCodecOutH(&mainWindow, port, &b, 1));
        else
            w.reset(new WDevCodecOutL(&mainWindow, port, &b, 1));
        connect(w.get(), &WDevCodecOut::setReg, &rig->link, &TDevThread::codecReg);
        wire(w.get());
        click(w->controlButton());
        QSignalSpy spy(w.get(), &WDevCodecOut::setReg);
        QVERIFY(turn(w->src[source].dial, 100)); // many steps: one word
        QVERIFY(turn(w->amp.dial, 4));
        QVERIFY(spy.wait(5000));
        rig->settle();
        const quint8 ampReg = (high ? WDevCodecOutH::Regs : WDevCodecOutL::Regs)[port][4];
        // Bit 7 marks the source as mixed and the low bits hold the level, so 0x80 | 100 = 0xE4.
        // The amplifier keeps its on bits 0x09 and takes gain 4 in the upper half: 4 << 4 | 0x09 =
        // 0x49.
        QCOMPARE(received(), (QList<int>{reg << 8 | 0x80 | 100, ampReg << 8 | 0x49}));
    }

    void outputResetSendsWhatChanged()
    {
        CodecOutCfg b{};
        b.w[0] = 0x0080; // own TX mixed at 0 dB, as the defaults have it
        b.w[4] = 0x0009;
        b.w[2] = 0x00C0; // other TX mixed at level 64
        WDevCodecOutL w(&mainWindow, 0, &b, 1);
        connect(&w, &WDevCodecOut::setReg, &rig->link, &TDevThread::codecReg);
        wire(&w);
        click(w.controlButton());
        QSignalSpy spy(&w, &WDevCodecOut::setReg);
        click(w.resetButton());
        QVERIFY(spy.wait(5000));
        rig->settle();
        // Only word 2 differs from the defaults, so only its register 85 is written. Words 0 and 4
        // already hold 0x80 and 0x09, and resetting them to the same values sends nothing.
        QCOMPARE(received(), QList<int>{85 << 8 | 0x00});
    }

    void recorderSendsTheFirstBlockOnly()
    {
        RecoderAudCfg aud[2] = {};
        RecoderCtrlCfg ctrl{};
        aud[0].w[2] = 0x0080; // radio 2 RX mixed at 0 dB
        aud[0].w[4] = 0x0039; // amplifier on, gain 3
        WDevNtRecoder w(&mainWindow, &ctrl, &aud[0], &aud[1], 1);
        connect(&w, &WDevNtRecoder::setCodec, &rig->link, &TDevThread::codecReg);
        wire(&w);
        click(w.controlButton());
        click(w.ctrlPage()->bit[0][0]); // control lines never go live
        QSignalSpy spy(&w, &WDevNtRecoder::setCodec);
        QVERIFY(turn(w.audPage()->src[2].dial, 10));
        // This click switches the amplifier off: 0x39 loses bits 0 and 3 but keeps gain 3 in its
        // upper half, which gives 0x30 for register 65.
        click(w.audPage()->amp.group);
        QVERIFY(spy.wait(5000));
        rig->settle();
        QCOMPARE(received(), (QList<int>{63 << 8 | 0x8A, 65 << 8 | 0x30}));
    }
};

QTEST_MAIN(TstCodecLive)
#include "tst_codec_live.moc"
