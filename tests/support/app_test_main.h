#pragma once
// The main function of the tests that run the app's screens: a widgets
// application (the tray and folder dialogs need one) under the app's own
// organisation and product names, on a system that prefers Persian, as the local
// backend offers it.
#include <QApplication>
#include <QTest>

#define ABRINAK_APP_TEST_MAIN(TestClass)                                                   \
    int main(int argc, char **argv)                                                        \
    {                                                                                      \
        qputenv("LANGUAGE", "fa_IR:en");                                                   \
        qputenv("LANG", "fa_IR.UTF-8");                                                    \
        QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));                \
        QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));                 \
        QApplication app(argc, argv);                                                      \
        TestClass t;                                                                       \
        return QTest::qExec(&t, argc, argv);                                               \
    }
