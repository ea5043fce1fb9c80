// Replays a seed corpus through a fuzz entry point as an ordinary test:
// every file under the given folders (or the given files) is fed once. It ends as the
// program does, without the libraries' static destructors (a target's sound lists may still
// be asking the toolkit's plugins then).
#include "app/QuickExit.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    int fed = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QFileInfo fi(QString::fromLocal8Bit(argv[i]));
        if (fi.isDir()) {
            QDirIterator it(fi.filePath(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << fi.filePath();
        }
        for (const QString& f : files) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot open %s\n", qPrintable(f));
                return 2;
            }
            const QByteArray d = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()));
            ++fed;
        }
    }
    std::printf("replayed %d inputs\n", fed);
    exitSkippingLibraryTeardown(fed > 0 ? 0 : 1);
}
