#pragma once
// The main of a widget test whose process has the sound layer's threads (the device lists,
// the toolkit's sound plugins): it ends as the program does, without the libraries' static
// destructors, which a list still under way in the lists thread would otherwise meet (the
// toolkit's plugin loader destroyed under it). Otherwise as QTEST_MAIN.
#include "app/QuickExit.h"
#include <QApplication>
#include <QtTest>

#define KV_QUICK_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        int rc;                                                                                                        \
        {                                                                                                              \
            QApplication app(argc, argv);                                                                              \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            rc = QTest::qExec(&tc, argc, argv);                                                                        \
        }                                                                                                              \
        exitSkippingLibraryTeardown(rc);                                                                               \
    }
