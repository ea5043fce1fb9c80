// Writes the simulated controller's whole SPI flash, holding the tests' known
// configuration record, to FILE: the board block at 0x60000, the
// configuration image at 0x70000 and every other cell erased. The drop-in
// controller starts with it when V612SIM_FLASH names the file.
#include "tst_task_rig.h"
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QByteArray flash(v612::SimFlash::Size, char(0xFF));
    const DevFile f = task::knownRecord();
    const QByteArray board = task::boardBlock(f);
    const QByteArray image = task::flashImage(f);
    flash.replace(0x60000, board.size(), board);
    flash.replace(0x70000, image.size(), image);

    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(flash) != flash.size() || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
