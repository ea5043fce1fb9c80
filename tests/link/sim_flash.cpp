// Writes the simulated controller's whole SPI flash, holding the program's own new
// controller configuration ("Создать") with radio port 1 set to a GM radio, to FILE:
// the board block at 0x60000, the configuration image at 0x70000 and every other cell
// erased. The drop-in controller starts with it when V612SIM_FLASH names the file. The
// main window that builds the record runs offscreen, its link against the (unplugged)
// simulated controller.
#include "app/KV612.h"
#include "app/QuickExit.h"
#include "settings/audio/WDevRadio.h"
#include "settings/audio/WDevRadioMode.h"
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
        KV612 w;
        w.createCfgDev();
        DevFile& f = *w.devRecord();
        {
            // Radio port 1 set to a GM radio in its window, as a user would, so that its
            // statistics have a page to show.
            WDevRadio radio(&w, &f.radioPort[0], 0, 10);
            QComboBox* mode = radio.modePage()->ifBox;
            mode->setCurrentIndex(mode->findData(2));
            radio.Save();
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
