// What the command tests share: the fake dialogs, and a test main that starts Qt
// without a display.
#pragma once

#include <QApplication>
#include <QList>
#include <QPrinter>
#include <QTest>
#include <functional>
#include <optional>

#include "commands.h"
#include "fake_dialogs.h"

Q_DECLARE_METATYPE(orvalia::ui::CommandOutcome)

#define ORVALIA_COMMANDS_TEST_MAIN(TestClass)              \
    int main(int argc, char** argv) {                      \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");       \
        QApplication app(argc, argv);                      \
        TestClass test;                                    \
        return QTest::qExec(&test, argc, argv);            \
    }
