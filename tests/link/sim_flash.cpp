// Writes the simulated controller's whole SPI flash, holding the program's own new
// controller configuration ("Создать") with radio port 1 set to a GM radio, radio port 2
// to a DM radio and IP channel 1 to the TCP control link with RTP streams, every
// settings window then saved once as it opened (so the flash holds what the windows
// keep), to FILE: the board block at 0x60000, the configuration image at 0x70000 and
// every other cell erased. The drop-in controller starts with it when V612SIM_FLASH names the file. The
// main window that builds the record runs offscreen, its link against the (unplugged)
// simulated controller.
#include "app/KV612.h"
#include "app/QuickExit.h"
#include "settings/audio/WDevRadio.h"
#include "settings/audio/WDevRadioMode.h"
#include "settings/network/WDevNetNt.h"
#include "settings/network/WDevNetNtAddr.h"
#include "common/ScriptedPrompter.h"
#include "common/SettingsWindows.h"
#include "tst_task_rig.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

static int run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
    QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));
    QTemporaryDir empty; // no Terminal.tcd to load at the start
    QDir::setCurrent(empty.path());
    v612::V612Sim::get().unplug();

    QByteArray flash(v612::SimFlash::Size, char(0xFF));
    {
        ScriptedPrompter prompter; // a box would be a fault: it is reported below
        KV612 w;
        w.setLevel(10); // every settings window in the tree
        w.createCfgDev();
        DevFile& f = *w.devRecord();
        // As a user would: the radio ports set in their windows, so that each kind of
        // port statistics has a page to show, and one IP channel on TCP with RTP streams
        // beside the LCP of the others.
        for (int port = 0; port < 2; ++port) {
            WDevRadio radio(&w, &f.radioPort[port], quint8(port), 10);
            QComboBox* mode = radio.modePage()->ifBox;
            mode->setCurrentIndex(mode->findData(port == 0 ? 2 : 3));
            radio.Save();
        }
        {
            WDevNetNt channel(&w, &f.netCh[0], 0, 10);
            auto* addr = qobject_cast<WDevNetNtAddr*>(channel.page(0));
            if (!addr) {
                std::fprintf(stderr, "%s: the IP channel window has no address page\n", argv[0]);
                return 1;
            }
            addr->protoList->setCurrentIndex(addr->protoList->findData(1));
            channel.Save();
        }
        const QMap<int, QString> windows = winsave::windows(w, WinId::SideDev);
        for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
            const QString failed = winsave::saveUnchanged(w, it.key(), it.value());
            if (!failed.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(failed));
                return 1;
            }
        }
        if (!prompter.boxes.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(prompter.boxes.first().text));
            return 1;
        }
        const QByteArray board = task::boardOf(f);
        const QByteArray image = task::imageOf(f);
        flash.replace(0x60000, board.size(), board);
        flash.replace(0x70000, image.size(), image);
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(flash) != flash.size() || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    exitSkippingLibraryTeardown(run(argc, argv));
}
