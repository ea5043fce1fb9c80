// The audio settings windows while they are open: each newer device list is taken as it
// comes (the lists given by the test, the sound system's own held back).
#include "common/ComboItems.h"
#include "app/QuickExit.h"
#include "terminal/engine/sound/TAudDevices.h"
#include "terminal/engine/windows/WAudCfgWin.h"
#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
QStringList givenLists[2]; // output, input
bool givenNames(QAudio::Mode mode, QStringList* names)
{
    *names = givenLists[mode == QAudio::AudioInput ? 1 : 0];
    return true;
}
} // namespace

class TstAudCfgLists : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TAudDevices::holdLists(true);
        setAudNameSource(givenNames);
    }
    void cleanupTestCase() { setAudNameSource(nullptr); }

    // A device that comes is added; the device selected stays while it is listed; when it
    // goes, the window selects as its first list did: the stored device, else the first.
    void newerLists_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("picked"); // by the user from the first list; empty: none
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<QString>("selected");
        const QString stored = QStringLiteral("vsink2");
        QTest::newRow("a device comes") << QStringList{"vsink", stored} << QString()
                                        << QStringList{"vsink", "vsink3", stored} << stored;
        QTest::newRow("the stored device comes back")
            << QStringList{"vsink", "vsink3"} << QString() << QStringList{"vsink", stored, "vsink3"} << "vsink";
        QTest::newRow("the choice stays, moved") << QStringList{"vsink", stored, "vsink3"} << "vsink3"
                                                 << QStringList{"vsink3", "vsink4", stored} << "vsink3";
        QTest::newRow("the choice goes: the stored device")
            << QStringList{"vsink", stored, "vsink3"} << "vsink3" << QStringList{"vsink", stored} << stored;
        QTest::newRow("the choice and the stored device go: the first")
            << QStringList{"vsink", stored, "vsink3"} << "vsink3" << QStringList{"vsink4", "vsink"} << "vsink4";
        QTest::newRow("every device goes") << QStringList{"vsink", stored} << QString() << QStringList() << QString();
    }
    void newerLists()
    {
        QFETCH(QStringList, first);
        QFETCH(QString, picked);
        QFETCH(QStringList, next);
        QFETCH(QString, selected);
        for (const bool output : {true, false}) {
            const QString kind = output ? QStringLiteral("output: ") : QStringLiteral("microphone: ");
            QStringList& list = givenLists[output ? 0 : 1];
            list = first;
            TAudOutCfg out{};
            out.setDeviceName(QStringLiteral("vsink2"));
            out.buffer = 5;
            TAudInpCfg inp{};
            inp.setDeviceName(QStringLiteral("vsink2"));
            inp.coding = 12;
            inp.packet = 1;
            std::unique_ptr<WSettingsWin> w;
            if (output)
                w.reset(new WAudOut(nullptr, &out, 1));
            else
                w.reset(new WAudInp(nullptr, &inp, 1));
            auto* box = w->findChild<QComboBox*>();
            QCOMPARE(items(box), QStringList{"vsink2"}); // before its first list
            emit TAudDevices::instance()->listed();
            QCOMPARE(items(box), first);
            if (!picked.isEmpty())
                box->setCurrentIndex(box->findText(picked));
            list = next;
            emit TAudDevices::instance()->listed();
            QVERIFY2(items(box) == next, qPrintable(kind + items(box).join(QLatin1Char(','))));
            QVERIFY2(box->currentText() == selected, qPrintable(kind + box->currentText()));
            w->saveButton()->click();
            QCOMPARE(output ? out.deviceName() : inp.deviceName(), selected);
        }
    }
};

// The window asks the sound thread for lists: the sound libraries' own teardown at
// process exit is skipped (see app/QuickExit.h).
int main(int argc, char** argv)
{
    int rc;
    {
        QApplication app(argc, argv);
        TstAudCfgLists tc;
        QTEST_SET_MAIN_SOURCE_PATH
        rc = QTest::qExec(&tc, argc, argv);
    }
    exitSkippingLibraryTeardown(rc);
}
#include "tst_audcfg_lists.moc"
