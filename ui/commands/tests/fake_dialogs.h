// Dialogs for tests: each answer is set beforehand and every question is
// recorded, so no modal loop ever runs. Shared by the window's and the
// commands' tests.
#pragma once

#include <QList>
#include <QPrinter>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "dialogs.h"

class FakeDialogs final : public orvalia::ui::Dialogs {
public:
    std::optional<QString> dataFile;                        // nullopt: the user cancels
    std::optional<QString> reportFile;                      // nullopt: the user cancels
    std::optional<orvalia::ui::ChartFileChoice> chartFile;  // nullopt: the user cancels
    std::optional<QString> saveFile;                        // nullopt: the user cancels
    // The import dialog's answer; by default the user cancels.
    std::function<std::optional<orvalia::ReadOptions>(const orvalia::ui::ImportRequest&)>
        importAnswer = [](const orvalia::ui::ImportRequest&) { return std::nullopt; };
    std::function<bool(QPrinter&)> printerAnswer = [](QPrinter&) { return false; };
    bool desktopOpens = true;  // false: the desktop has no browser

    int dataFileAsked = 0;
    int reportFileAsked = 0;
    int printerAsked = 0;
    int chartFileAsked = 0;
    QList<orvalia::ui::SaveFileRequest> saveRequests;  // each export's save dialog
    QList<orvalia::ui::ImportRequest> importRequests;  // each import dialog
    QStringList reportStartNames;                      // the name each save dialog started with
    QStringList chartStartNames;                       // the name each export dialog started with
    QStringList messages;
    QList<QMessageBox::Icon> messageIcons;  // one for each message
    QList<QUrl> desktopAsked;               // each address asked about
    QList<QUrl> viewerPages;                // each page shown in the program's viewer

    int questionsAsked() const {
        return dataFileAsked + reportFileAsked + printerAsked + chartFileAsked +
               static_cast<int>(saveRequests.size() + importRequests.size());
    }

    std::optional<QString> chooseDataFile(QWidget*) override {
        ++dataFileAsked;
        return dataFile;
    }
    std::optional<QString> chooseReportFile(QWidget*, const QString& lastName) override {
        ++reportFileAsked;
        reportStartNames << lastName;
        return reportFile;
    }
    std::optional<orvalia::ui::ChartFileChoice> chooseChartFile(QWidget*,
                                                                const QString& lastName) override {
        ++chartFileAsked;
        chartStartNames << lastName;
        return chartFile;
    }
    std::optional<QString> chooseSaveFile(QWidget*,
                                          const orvalia::ui::SaveFileRequest& request) override {
        saveRequests << request;
        return saveFile;
    }
    std::optional<orvalia::ReadOptions> chooseReadOptions(
        QWidget*, const orvalia::ui::ImportRequest& request) override {
        importRequests << request;
        return importAnswer(request);
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override {
        ++printerAsked;
        return printerAnswer(printer);
    }
    void showMessage(QWidget*, const QString& text, QMessageBox::Icon icon) override {
        messages << text;
        messageIcons << icon;
    }
    bool desktopCanOpen(const QUrl& url) override {
        desktopAsked << url;
        return desktopOpens;
    }
    void showHelpViewer(QWidget*, const QUrl& page) override { viewerPages << page; }
};
