// The terminal's channel, microphone and loudspeaker settings windows: their
// level-0 blocks, their store rules and refusals through the real widgets, the device
// lists the sound layer makes for them, and, through the main window, a saved window
// taking effect in the running engines (the simulated radio port on 127.0.0.1, the
// private PulseAudio with two sinks).
#include "common/ComboItems.h"
#include "app/QuickExit.h"
#include "app/AppRig.h"
#include "common/ListsHeld.h"
#include "common/ScriptedPrompter.h"
#include "sim/radioport/SimRadioPort.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/sound/TSndServer.h"
#include "terminal/engine/TThreadAud.h"
#include "terminal/engine/TThreadNet.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include "terminal/engine/windows/WTermNetCfg.h"
#include "app/WinId.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString Refused = QStringLiteral("Недопустимое значение параметров");

template <class T>
QByteArray bytesOf(const T& v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), int(sizeof v));
}

// The device names of a list made after this request, once it is published whole: the
// windows take a list once it counts (TAudDevices::known()), and it holds the server's
// devices. A listed() may come before that (one of the server's, published before it
// counted): the names read then are not the ones a window takes.
QStringList soundList(QAudio::Mode mode)
{
    QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
    TAudDevices::request();
    const auto whole = [&] {
        if (listed.isEmpty() || !TAudDevices::known())
            return false;
        const QStringList server = TSndServer::instance()->names(mode == QAudio::AudioInput);
        const QStringList names = TAudDevices::names(mode);
        return !server.isEmpty() &&
               std::all_of(server.begin(), server.end(), [&](const QString& n) { return names.contains(n); });
    };
    return QTest::qWaitFor(whole, 10000) ? TAudDevices::names(mode) : QStringList();
}

QString firstDevice(QAudio::Mode mode)
{
    return soundList(mode).value(0);
}

quint32 firstHostAddress(bool* any)
{
    const QStringList a = WTermNetCfgApp::hostAddresses();
    *any = !a.isEmpty();
    return *any ? QHostAddress(a.first()).toIPv4Address() : 0;
}

// Field widgets by their row label, for the grids of the settings windows.
template <class W>
W* field(QWidget* root, const QString& label, int nth = 0)
{
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text() != label)
            continue;
        auto* grid = qobject_cast<QGridLayout*>(l->parentWidget()->layout());
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(l), &r, &c, &rs, &cs);
        if (nth-- > 0)
            continue;
        QLayoutItem* it = grid->itemAtPosition(r, 1);
        return it ? qobject_cast<W*>(it->widget()) : nullptr;
    }
    return nullptr;
}

// Typed key by key, Cyrillic included (QTest::keyClicks takes ASCII alone).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

const QString TcpPortLabel = QStringLiteral("TCP порт XCMP протокола, 1025..65535");

// Which sinks or sources the PulseAudio streams of this process play into or record
// from (other tests may play on the same server at the same time).
QStringList pulseStreams(const char* kind, const char* devices)
{
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QMap<QString, QString> names;
    for (const QString& l : run({"list", "short", QString::fromLatin1(devices)})) {
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.size() > 1)
            names[f[0]] = f[1];
    }
    const QString pid = QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    const QString deviceKey = QString::fromLatin1(kind) == QLatin1String("sink-inputs") ? QStringLiteral("Sink:")
                                                                                         : QStringLiteral("Source:");
    QStringList out;
    QString device;
    for (const QString& raw : run({"list", QString::fromLatin1(kind)})) {
        const QString l = raw.trimmed();
        if (!raw.startsWith(QLatin1Char('\t'))) // "Sink Input #N": the next stream
            device.clear();
        if (l.startsWith(deviceKey))
            device = l.mid(deviceKey.size()).trimmed();
        if (l == pid)
            out << names.value(device);
    }
    return out;
}

QMdiSubWindow* openWin(KV612* w, int side, int type, int index)
{
    for (auto it = w->windowIds().constBegin(); it != w->windowIds().constEnd(); ++it)
        if (it.value() == WinId::make(side, type, index)) {
            w->winOpen(it.value());
            for (QMdiSubWindow* s : w->mdi()->subWindowList())
                if (s->windowTitle() == it.key())
                    return s;
        }
    return nullptr;
}

} // namespace

class TstTermCfg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rig::setNames(); }

    // Level 0 writes every page's defaults, hidden pages included, unseen.
    void levelZeroBlocks()
    {
        TTermNetCfg net;
        std::memset(&net, 0, sizeof net);
        net.reserved = 0xBEEF;
        std::memcpy(net.ctrlName, "keep", 4);
        {
            auto* w = new WTermNetCfg(nullptr, &net, 2, 0);
            QVERIFY(!w->isVisible());
            delete w;
        }
        TTermNetCfg want;
        std::memset(&want, 0, sizeof want);
        const char16_t name[] = u"Радио 3";
        for (int i = 0; i < 7; ++i)
            want.name[i] = quint16(name[i]);
        want.flags = 7;
        want.reserved = 0xBEEF;
        std::memcpy(want.ctrlName, "keep", 4);
        bool any = false;
        want.ifAddr = firstHostAddress(&any);
        if (any) {
            want.xcmpPort = 30012;
            for (quint16& p : want.udpPort)
                p = 30012;
            want.ctrlAddr = 0x0AFEFE0A;
            want.ctrlPort = 30012;
        }
        for (quint16& p : want.rtcpPeriod)
            p = 1;
        QCOMPARE(bytesOf(net).toHex(), bytesOf(want).toHex());

        // The device windows at level 0 take the first names of the last
        // list (the engine asks for one when it is made).
        TAudOutCfg wantOut;
        std::memset(&wantOut, 0, sizeof wantOut);
        wantOut.setDeviceName(firstDevice(QAudio::AudioOutput));
        TAudOutCfg out;
        std::memset(&out, 0, sizeof out);
        delete new WAudOut(nullptr, &out, 0);
        wantOut.buffer = 12;
        QVERIFY(wantOut.nameLen > 0);
        QCOMPARE(bytesOf(out).toHex(), bytesOf(wantOut).toHex());

        TAudInpCfg wantInp;
        std::memset(&wantInp, 0, sizeof wantInp);
        wantInp.setDeviceName(firstDevice(QAudio::AudioInput));
        QVERIFY(wantInp.nameLen > 0);
        TAudInpCfg inp;
        std::memset(&inp, 0, sizeof inp);
        delete new WAudInp(nullptr, &inp, 0);
        wantInp.mode = 1;
        wantInp.coding = 12;
        wantInp.packet = 1;
        wantInp.voxOnLevel = 328;
        wantInp.voxOnTime = 12;
        wantInp.voxOffLevel = 328;
        wantInp.voxOffTime = 20;
        QCOMPARE(bytesOf(inp).toHex(), bytesOf(wantInp).toHex());
    }

    // The channel page's refusals: an address that does not read, an empty
    // interface list. The block stays as it was, the window open.
    void channelRefusals_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("clearInterfaces");
        QTest::newRow("controller address cut short") << "10.1.2" << false;
        QTest::newRow("controller address octet over 255") << "10.1.2.300" << false;
        QTest::newRow("no interface address") << "10.1.2.3" << true;
    }
    void channelRefusals()
    {
        QFETCH(QString, address);
        QFETCH(bool, clearInterfaces);
        ScriptedPrompter prompter;
        TTermNetCfg net;
        std::memset(&net, 0x5A, sizeof net);
        net.flags = 5; // enabled, controller by address
        const QByteArray before = bytesOf(net);
        WTermNetCfg w(nullptr, &net, 0, 10);
        w.setWindowTitle(QStringLiteral("IP канал 1"));
        QSignalSpy closed(&w, &WSettingsWin::reqClose);
        QWidget* page = w.tabs()->widget(0);
        auto* ctrl = field<QLineEdit>(page, QStringLiteral("Сетевой адрес контроллера:"));
        QVERIFY(ctrl);
        ctrl->clear();
        QTest::keyClicks(ctrl, address);
        auto* iface = field<QComboBox>(page, QStringLiteral("Адрес сетевого интерфеса:"));
        QVERIFY(iface);
        if (clearInterfaces)
            iface->clear();
        else if (iface->count() == 0)
            QSKIP("this computer has no IPv4 address of its own");
        w.saveButton()->click();
        QCOMPARE(prompter.boxes.size(), 1);
        QCOMPARE(prompter.boxes[0].title, QStringLiteral("IP канал 1"));
        QCOMPARE(prompter.boxes[0].text, Refused);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(bytesOf(net).toHex(), before.toHex());
    }

    // Store rules of the channel page through its widgets.
    void channelStore()
    {
        TTermNetCfg net;
        std::memset(&net, 0, sizeof net);
        net.flags = 1 | 4;
        net.ctrlAddr = 0xC0A80105;
        std::memcpy(net.ctrlName, "old.name", 8);
        net.reserved = 0x1234;
        for (quint16& p : net.rtcpPeriod)
            p = 7;
        WTermNetCfg w(nullptr, &net, 5, 1);
        QCOMPARE(w.tabs()->count(), 1); // only "Параметры" below levels 4 and 10
        QWidget* page = w.tabs()->widget(0);
        if (field<QComboBox>(page, QStringLiteral("Адрес сетевого интерфеса:"))->count() == 0)
            QSKIP("this computer has no IPv4 address of its own");
        auto* ctrl = field<QLineEdit>(page, QStringLiteral("Сетевой адрес контроллера:"));
        QCOMPARE(ctrl->text(), QStringLiteral("192.168.1.5"));
        // A DNS name in place of the address keeps the address stored before.
        field<QCheckBox>(page, QStringLiteral("Выбор адресации контроллера IP/DNS:"))->click();
        QCOMPARE(ctrl->text(), QString());
        QTest::keyClicks(ctrl, QStringLiteral("radio.example"));
        auto* name = field<QLineEdit>(page, QStringLiteral("Название IP канала:"));
        name->clear();
        typeText(name, QStringLiteral("ДиспетчерX1234")); // 14 typed, 10 kept
        QSignalSpy closed(&w, &WSettingsWin::reqClose);
        w.saveButton()->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed[0][1].toBool(), true);
        QCOMPARE(net.flags, quint16(1));
        QCOMPARE(net.reserved, quint16(0x1234));
        QCOMPARE(net.ctrlAddr, 0xC0A80105u);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(net.ctrlName), 60),
                 QByteArray("radio.example") + QByteArray(47, 0));
        const char16_t want[] = u"ДиспетчерX";
        for (int i = 0; i < 10; ++i)
            QCOMPARE(net.name[i], quint16(want[i]));
        for (quint16 p : net.rtcpPeriod)
            QCOMPARE(p, quint16(7)); // the hidden page stored what it loaded
    }

    void microphoneRules()
    {
        TAudInpCfg inp;
        std::memset(&inp, 0, sizeof inp);
        inp.setDeviceName(QStringLiteral("no such device"));
        inp.mode = 1;
        inp.coding = 12;
        inp.packet = 3;
        inp.voxOnLevel = 328;
        inp.voxOffLevel = 327;
        inp.voxOnTime = 12;
        inp.voxOffTime = 20;
        WAudInp w(nullptr, &inp, 1);
        auto* level = field<QSpinBox>(&w, QStringLiteral("Уровень включения РТТ, мВ:"));
        auto* offLevel = field<QSpinBox>(&w, QStringLiteral("Уровень выключения РТТ, мВ:"));
        auto* packet = field<QSpinBox>(&w, QStringLiteral("Длительность аудио пакета, мс:"));
        auto* coding = field<QComboBox>(&w, QStringLiteral("Кодирование:"));
        auto* vox = field<QComboBox>(&w, QStringLiteral("Голосовое управление РТТ:"));
        QVERIFY(level && offLevel && packet && coding && vox);
        QCOMPARE(level->value(), 11);
        QCOMPARE(offLevel->value(), 10);
        QVERIFY(!level->isEnabled());
        vox->setCurrentIndex(1);
        QVERIFY(level->isEnabled());
        QCOMPARE(packet->value(), 60);
        QCOMPARE(packet->maximum(), 60);
        coding->setCurrentIndex(2); // "128 кбит/с"
        QCOMPARE(packet->value(), 20);
        w.saveButton()->click();
        QCOMPARE(inp.voxOnLevel, quint16(360));
        QCOMPARE(inp.voxOffLevel, quint16(327));
        QCOMPARE(inp.coding, quint16(10));
        QCOMPARE(inp.packet, quint16(1));
        QCOMPARE(inp.vox, quint16(1));
        QCOMPARE(inp.deviceName(), QStringLiteral("no such device")); // saved before its list came: kept
    }

    // A device window the user opens shows its stored device at once; the
    // list fills it when it comes. A stored device that is listed (its name cut to the
    // record's 64 characters) stays selected; one that is not (gone, or never there)
    // leaves the first device selected, and the window saved then stores that.
    void storedDeviceOnceListed_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("selected"); // in the list; -1: the stored name itself
        QTest::newRow("output listed") << true << "vsink2" << -1;
        QTest::newRow("output not listed") << true << "unplugged headset" << 0;
        QTest::newRow("microphone listed") << false << "vsink2.monitor" << -1;
        QTest::newRow("microphone not listed") << false << "unplugged headset" << 0;
    }
    void storedDeviceOnceListed()
    {
        QFETCH(bool, output);
        QFETCH(QString, stored);
        QFETCH(int, selected);
        const QStringList names = soundList(output ? QAudio::AudioOutput : QAudio::AudioInput);
        QVERIFY2(names.size() >= 2 && names.contains(stored) == (selected < 0) && names.value(0) != stored,
                 qPrintable(names.join(QLatin1Char(','))));
        const QString want = selected < 0 ? stored : names.value(selected);
        TAudOutCfg out{};
        out.setDeviceName(stored);
        out.buffer = 5;
        TAudInpCfg inp{};
        inp.setDeviceName(stored);
        inp.coding = 12;
        inp.packet = 1;
        std::unique_ptr<WSettingsWin> w;
        if (output)
            w.reset(new WAudOut(nullptr, &out, 1));
        else
            w.reset(new WAudInp(nullptr, &inp, 1));
        auto* box = field<QComboBox>(w.get(), output ? QStringLiteral("Устройство вывода:")
                                                     : QStringLiteral("Устройство ввода:"));
        QVERIFY(box);
        QCOMPARE(items(box), QStringList{stored});
        QCOMPARE(box->currentText(), stored);
        QTRY_COMPARE_WITH_TIMEOUT(items(box), names, 10000);
        QCOMPARE(box->currentText(), want);
        w->saveButton()->click();
        QCOMPARE(output ? out.deviceName() : inp.deviceName(), want);
    }

    // Every request is answered by a list begun after it, also one made right after the
    // last list came (a list of the toolkit's PulseAudio backend takes well under a
    // millisecond): a window that asks then still gets its list.
    void everyRequestListed()
    {
        QVERIFY(!soundList(QAudio::AudioOutput).isEmpty());
        for (int i = 0; i < 200; ++i) {
            QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
            TAudDevices::request();
            QTRY_VERIFY2_WITH_TIMEOUT(!listed.isEmpty(), qPrintable(QStringLiteral("request %1 unanswered").arg(i + 1)),
                                      5000);
        }
    }

    // "Сброс" gives the first device of the newest list the program has. Before any list
    // the window keeps showing its stored device, takes the list when it comes and
    // selects the first device; saved before that, it keeps the stored one.
    void resetGivesFirstDevice_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("savedBeforeList");
        QTest::newRow("output, lists there") << true << false << false;
        QTest::newRow("output, lists held back") << true << true << false;
        QTest::newRow("output, saved before the list") << true << true << true;
        QTest::newRow("microphone, lists there") << false << false << false;
        QTest::newRow("microphone, lists held back") << false << true << false;
        QTest::newRow("microphone, saved before the list") << false << true << true;
    }
    void resetGivesFirstDevice()
    {
        QFETCH(bool, output);
        QFETCH(bool, held);
        QFETCH(bool, savedBeforeList);
        if (held && !beforeLists::here()) {
            QString said;
            QVERIFY2(beforeLists::runRow(&said), qPrintable(said));
            return;
        }
        const QAudio::Mode mode = output ? QAudio::AudioOutput : QAudio::AudioInput;
        const QString stored = output ? QStringLiteral("vsink2") : QStringLiteral("vsink2.monitor");
        QStringList names = held ? QStringList() : soundList(mode);
        TAudOutCfg out{};
        out.setDeviceName(stored);
        out.buffer = 5;
        TAudInpCfg inp{};
        inp.setDeviceName(stored);
        inp.coding = 10;
        inp.packet = 1;
        ListsHeld lists(held);
        QCOMPARE(TAudDevices::known(), !held);
        std::unique_ptr<WSettingsWin> w;
        if (output)
            w.reset(new WAudOut(nullptr, &out, 1));
        else
            w.reset(new WAudInp(nullptr, &inp, 1));
        auto* box = w->findChild<QComboBox*>();
        QCOMPARE(items(box), QStringList{stored});
        w->resetButton()->click();
        if (held) {
            QCOMPARE(items(box), QStringList{stored});
            if (savedBeforeList) {
                w->saveButton()->click();
                QCOMPARE(output ? out.deviceName() : inp.deviceName(), stored);
                if (!output)
                    QCOMPARE(int(inp.coding), 12); // the rest of "Сброс" is saved
                return;
            }
            lists.release();
            QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), 10000);
            names = TAudDevices::names(mode);
            QTRY_COMPARE_WITH_TIMEOUT(items(box), names, 10000);
        } else {
            // Before the window's own list has come.
            QCOMPARE(items(box), names);
        }
        QVERIFY2(names.contains(stored) && names.first() != stored, qPrintable(names.join(QLatin1Char(','))));
        QCOMPARE(box->currentText(), names.first());
        // A list that comes later leaves the device shown.
        QSignalSpy listed(TAudDevices::instance(), &TAudDevices::listed);
        TAudDevices::request();
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 10000);
        QCOMPARE(box->currentText(), names.first());
        w->saveButton()->click();
        QCOMPARE(output ? out.deviceName() : inp.deviceName(), names.first());
    }

    // A window built at level 0 writes the first device; with no list yet, none (the
    // main window gives a new record its devices when the lists come).
    void levelZeroDevice_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("held");
        QTest::newRow("output, lists there") << true << false;
        QTest::newRow("output, lists held back") << true << true;
        QTest::newRow("microphone, lists there") << false << false;
        QTest::newRow("microphone, lists held back") << false << true;
    }
    void levelZeroDevice()
    {
        QFETCH(bool, output);
        QFETCH(bool, held);
        if (held && !beforeLists::here()) {
            QString said;
            QVERIFY2(beforeLists::runRow(&said), qPrintable(said));
            return;
        }
        const QString first = held ? QString() : firstDevice(output ? QAudio::AudioOutput : QAudio::AudioInput);
        QVERIFY(held || !first.isEmpty());
        ListsHeld lists(held);
        QCOMPARE(TAudDevices::known(), !held);
        TAudOutCfg out{};
        out.setDeviceName(QStringLiteral("left from before"));
        TAudInpCfg inp{};
        inp.setDeviceName(QStringLiteral("left from before"));
        if (output)
            delete new WAudOut(nullptr, &out, 0);
        else
            delete new WAudInp(nullptr, &inp, 0);
        QCOMPARE(output ? out.deviceName() : inp.deviceName(), first);
        QCOMPARE(output ? int(out.buffer) : int(inp.packet), output ? 12 : 1);
    }

    void loudspeakerRules()
    {
        TAudOutCfg out;
        std::memset(&out, 0, sizeof out);
        out.buffer = 5;
        WAudOut w(nullptr, &out, 1);
        auto* mode = field<QComboBox>(&w, QStringLiteral("Управления длительностью буфера:"));
        auto* fixed = field<QSpinBox>(&w, QStringLiteral("Длительность буфера, 20..4000мс:"));
        auto* limit = field<QSpinBox>(&w, QStringLiteral("Ограничение длительность буфера, мс:"));
        QVERIFY(mode && fixed && limit);
        QCOMPARE(fixed->value(), 100);
        QCOMPARE(limit->value(), 4000);
        QVERIFY(!limit->isEnabled());
        // Picked by the user: adaptive, saved without touching its limit.
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Down);
        QVERIFY(limit->isEnabled());
        QVERIFY(!fixed->isEnabled());
        w.saveButton()->click();
        QCOMPARE(out.flags, quint16(1));
        QCOMPARE(out.buffer, quint16(200));
        // "Сброс" then "Закрыть" leaves the block as it is.
        const QByteArray saved = bytesOf(out);
        w.resetButton()->click();
        w.closeButton()->click();
        QCOMPARE(bytesOf(out).toHex(), saved.toHex());
    }

    // "Создать" for the terminal: every channel's blocks and the microphone as the
    // level-0 windows write them, handed to the engines; saved at once, the file
    // loads back with the same blocks.
    void newTerminalRecord()
    {
        rig::Shell s;
        ScriptedPrompter prompter;
        prompter.answers << 1; // "Терминала"
        QTRY_VERIFY_WITH_TIMEOUT(TAudDevices::known(), 10000); // the list the engine asked for
        s->create();
        const TermFile& t = *s->termRecord();
        QCOMPARE(t.kind, qint32(CfgKindTerm));
        for (int c = 0; c < 8; ++c) {
            TTermNetCfg net;
            std::memset(&net, 0, sizeof net);
            delete new WTermNetCfg(nullptr, &net, c, 0);
            QCOMPARE(bytesOf(t.net[c]).toHex(), bytesOf(net).toHex());
            TAudOutCfg out;
            std::memset(&out, 0, sizeof out);
            delete new WAudOut(nullptr, &out, 0);
            QCOMPARE(bytesOf(t.audOut[c]).toHex(), bytesOf(out).toHex());
            QCOMPARE(s->audEngine()->chan(c).cfg.deviceName(), firstDevice(QAudio::AudioOutput));
        }
        QCOMPARE(t.audInp.deviceName(), firstDevice(QAudio::AudioInput));
        QCOMPARE(int(t.audInp.coding), 12);
        QCOMPARE(s->audEngine()->mic().cfg.deviceName(), firstDevice(QAudio::AudioInput));

        const TermFile made = t;
        const QString file = s.dir.filePath(QStringLiteral("new.tcd"));
        prompter.files << file;
        prompter.answers << 1; // which record, should it ask: the terminal's
        s->save();
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).size(), qint64(2180));
        s->shutCfgTerm();
        prompter.boxes.clear();
        QVERIFY(s->loadCfgFile(file));
        QCOMPARE(prompter.boxes.size(), 0);
        QCOMPARE(bytesOf(*s->termRecord()).mid(4).toHex(), bytesOf(made).mid(4).toHex());
    }

    // Through the main window: a channel window saved while the channel runs
    // reaches the engine, which links to the new port when next started.
    void savedChannelReachesEngine()
    {
        rig::Shell s;
        termFileClear(s->termRecord());
        s->termRecord()->kind = CfgKindTerm;
        s->setLevel(10);
        s->treeTerm(true);
        SimRadioPort first, second;
        TTermNetCfg& cfg = s->termRecord()->net[0];
        cfg.flags = 1 | 2 | 4;
        cfg.ctrlAddr = 0x7F000001;
        cfg.ctrlPort = first.xcmpPort();
        for (quint16& p : cfg.rtcpPeriod)
            p = 1;
        emit s->setNetCfg(0, cfg);
        s->netEngine()->setRun(0, true);
        QTRY_VERIFY_WITH_TIMEOUT(first.linked(), 10000);

        QMdiSubWindow* sub = openWin(s.w, WinId::SideTerm, WinId::TermNetCfg, 0);
        QVERIFY(sub);
        auto* w = qobject_cast<WTermNetCfg*>(sub);
        QVERIFY(w);
        if (field<QComboBox>(w->tabs()->widget(0), QStringLiteral("Адрес сетевого интерфеса:"))->count() == 0)
            QSKIP("this computer has no IPv4 address of its own");
        auto* port = field<QSpinBox>(w->tabs()->widget(0), TcpPortLabel, 1);
        QVERIFY(port);
        QCOMPARE(port->value(), int(first.xcmpPort()));
        port->setValue(second.xcmpPort());
        w->saveButton()->click();
        QTRY_VERIFY(s->mdi()->subWindowList().isEmpty());
        QCOMPARE(s->termRecord()->net[0].ctrlPort, second.xcmpPort());
        QVERIFY(first.linked()); // the running link is left alone
        s->netEngine()->setRun(0, false);
        QTRY_VERIFY_WITH_TIMEOUT(!first.linked(), 10000);
        s->netEngine()->setRun(0, true);
        QTRY_VERIFY_WITH_TIMEOUT(second.linked(), 10000);
        s->netEngine()->setRun(0, false);
    }

    // A loudspeaker window saved with the other sink moves the channel's
    // playback there; the microphone window moves the capture.
    void savedAudioMovesDevices()
    {
        const QStringList outs = soundList(QAudio::AudioOutput);
        QVERIFY2(outs.contains(QStringLiteral("vsink")) && outs.contains(QStringLiteral("vsink2")),
                 qPrintable(outs.join(QLatin1Char(','))));
        rig::Shell s;
        termFileClear(s->termRecord());
        s->termRecord()->kind = CfgKindTerm;
        s->setLevel(10);
        s->treeTerm(true);
        TAudOutCfg& out = s->termRecord()->audOut[1];
        out.setDeviceName(QStringLiteral("vsink"));
        out.buffer = 3;
        emit s->setAudOutCfg(1, out);
        QTRY_COMPARE_WITH_TIMEOUT(pulseStreams("sink-inputs", "sinks"), QStringList{"vsink"}, 10000);

        QMdiSubWindow* sub = openWin(s.w, WinId::SideTerm, WinId::TermAudOut, 1);
        QVERIFY(sub);
        auto* device = field<QComboBox>(sub, QStringLiteral("Устройство вывода:"));
        QVERIFY(device);
        QCOMPARE(device->currentText(), QStringLiteral("vsink"));
        QTRY_VERIFY_WITH_TIMEOUT(device->findText(QStringLiteral("vsink2")) >= 0, 10000); // the window's list
        device->setCurrentIndex(device->findText(QStringLiteral("vsink2")));
        qobject_cast<WAudOut*>(sub)->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(pulseStreams("sink-inputs", "sinks"), QStringList{"vsink2"}, 10000);

        QMdiSubWindow* mic = openWin(s.w, WinId::SideTerm, WinId::TermAudInp, 0);
        QVERIFY(mic);
        auto* input = field<QComboBox>(mic, QStringLiteral("Устройство ввода:"));
        QVERIFY(input);
        QTRY_VERIFY_WITH_TIMEOUT(input->findText(QStringLiteral("vsink2.monitor")) >= 0, 10000);
        input->setCurrentIndex(input->findText(QStringLiteral("vsink2.monitor")));
        qobject_cast<WAudInp*>(mic)->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(pulseStreams("source-outputs", "sources").contains(QStringLiteral("vsink2.monitor")),
                                 10000);
        QCOMPARE(s->termRecord()->audInp.deviceName(), QStringLiteral("vsink2.monitor"));
    }
};

// The test object and the application are torn down as usual; the sound plugin's own
// teardown at process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        beforeLists::holdFromStart();
        TstTermCfg tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_termcfg.moc"
