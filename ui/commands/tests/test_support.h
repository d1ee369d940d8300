// What the command tests share: recording dialogs, so that no modal loop ever
// runs, and a test main that starts Qt without a display.
#pragma once

#include <QApplication>
#include <QList>
#include <QPrinter>
#include <QTest>
#include <functional>
#include <optional>

#include "commands.h"
#include "dialogs.h"

Q_DECLARE_METATYPE(orvalia::ui::CommandOutcome)

class RecordingDialogs final : public orvalia::ui::Dialogs {
public:
    struct Message {
        QString text;
        QMessageBox::Icon icon;
    };

    std::optional<QString> reportFile;  // nullopt: the user cancels
    std::function<bool(QPrinter&)> printerAnswer = [](QPrinter&) { return false; };

    QStringList reportStartNames;  // the name each save dialog started with
    int printerAsked = 0;
    QList<Message> messages;

    std::optional<QString> chooseDataFile(QWidget*) override { return std::nullopt; }
    std::optional<QString> chooseReportFile(QWidget*, const QString& lastName) override {
        reportStartNames << lastName;
        return reportFile;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override {
        ++printerAsked;
        return printerAnswer(printer);
    }
    void showMessage(QWidget*, const QString& text, QMessageBox::Icon icon) override {
        messages.append({text, icon});
    }
};

#define ORVALIA_COMMANDS_TEST_MAIN(TestClass)              \
    int main(int argc, char** argv) {                      \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");       \
        QApplication app(argc, argv);                      \
        TestClass test;                                    \
        return QTest::qExec(&test, argc, argv);            \
    }
