/*
 * Sets up the Qt application, shows the main window and runs the event loop, whose result becomes
 * the argument of the final exit call.
 */
#include "app/KV612.h"
#include "app/QuickExit.h"
#include "app/TConsoleQuiet.h"
#include "widgets/UiFont.h"
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextCodec>
#include <QTranslator>

static int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    TConsoleQuiet::install(&app);
    lastWordsAtExit = TConsoleQuiet::flush;
    setUiFont();
    QCoreApplication::setOrganizationName(QStringLiteral("OOO NPF PELK"));
    QCoreApplication::setApplicationName(QStringLiteral("Terminal KV-612"));

    // The toolkit's own texts (standard buttons, dialogs) in the system's language; a
    // missing translation leaves them as they are.
    QTranslator translator;
    // For a ru_RU locale this asks for qtbase_ru_RU, and QTranslator then tries shorter names such
    // as qtbase_ru.
    translator.load(QStringLiteral("qtbase_") + QLocale::system().name(),
                    QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    app.installTranslator(&translator);

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    auto* w = new KV612;
    w->show();
    return app.exec();
}

int main(int argc, char** argv)
{
    // run() returns first, so its locals, the translator and then the application, are already
    // destroyed when the exit call starts.
    exitSkippingLibraryTeardown(run(argc, argv));
}
