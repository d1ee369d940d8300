// The dialogs and message boxes that the window's commands show, behind an
// interface of our own: the program uses Qt's real dialogs, tests pass a fake
// and no modal loop ever runs in them.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>
#include <utility>

#include "import_dialog.h"

class QDialog;
class QPrinter;
class QUrl;
class QWidget;

namespace orvalia::ui {

// The file formats of an exported chart.
enum class ChartFormat { Png, Svg, Pdf };

// A file chosen for an export and the format of the filter it was chosen with.
struct ChartFileChoice {
    QString path;
    ChartFormat format = ChartFormat::Png;
};

// A save dialog for one kind of file, as an export asks for it.
struct SaveFileRequest {
    QString objectName;  // the dialog's
    QString title;       // its caption
    QString filter;      // one name filter, such as "Valores separados por comas (*.csv)"
    QString suffix;      // given to a name typed without one, such as "csv"
    QString lastName;    // the name it starts with
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Open dialog: filters "Datos (*.txt *.csv *.dat *.tsv)" and "Todos los archivos
    // (*)", existing files only. nullopt on cancel.
    virtual std::optional<QString> chooseDataFile(QWidget* parent) = 0;

    // Save dialog: filter "Texto (*.txt)", no default suffix, no overwrite question,
    // starting with `lastName`. nullopt on cancel.
    virtual std::optional<QString> chooseReportFile(QWidget* parent, const QString& lastName) = 0;

    // Save dialog of a chart export: filters "Imagen PNG (*.png)", "Imagen SVG
    // (*.svg)" and "Documento PDF (*.pdf)", starting with `lastName`; it asks before
    // replacing a file. nullopt on cancel.
    virtual std::optional<ChartFileChoice> chooseChartFile(QWidget* parent,
                                                           const QString& lastName) = 0;

    // Save dialog of an export of one kind of file (a table, a report), as `request`
    // describes it; it asks before replacing a file. nullopt on cancel.
    virtual std::optional<QString> chooseSaveFile(QWidget* parent,
                                                  const SaveFileRequest& request) = 0;

    // The import dialog (ImportDialog) on `request`: the options chosen, or nullopt
    // on cancel.
    virtual std::optional<ReadOptions> chooseReadOptions(QWidget* parent,
                                                         const ImportRequest& request) = 0;

    // Print dialog on the window's printer, whose settings it may change.
    // false on cancel.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;

    // A message box with only an OK button and the application's name as caption.
    virtual void showMessage(QWidget* parent, const QString& text,
                             QMessageBox::Icon icon = QMessageBox::NoIcon) = 0;

    // Whether the desktop has a program that opens `url` (a web browser for a web
    // address or a local HTML page). Asked before the address is handed over: the
    // desktop's opener runs in the background and reports no failure.
    virtual bool desktopCanOpen(const QUrl& url) = 0;

    // The program's own viewer of a local HTML page, pictures and links within it
    // included; it does not keep the window waiting.
    virtual void showHelpViewer(QWidget* parent, const QUrl& page) = 0;
};

// Qt's own dialogs.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> chooseDataFile(QWidget* parent) override;
    std::optional<QString> chooseReportFile(QWidget* parent, const QString& lastName) override;
    std::optional<ChartFileChoice> chooseChartFile(QWidget* parent,
                                                   const QString& lastName) override;
    std::optional<QString> chooseSaveFile(QWidget* parent, const SaveFileRequest& request) override;
    std::optional<ReadOptions> chooseReadOptions(QWidget* parent,
                                                 const ImportRequest& request) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) override;
    bool desktopCanOpen(const QUrl& url) override;
    void showHelpViewer(QWidget* parent, const QUrl& page) override;
};

// Caption of every message box: the application's name.
QString applicationTitle();

// The help viewer, HelpViewer: a window of `parent` (the one it already has, or a
// new one) showing `page` in a QTextBrowser, helpBrowser, with a "Cerrar" button.
// A picture wider than the viewer is drawn scaled down to its width.
QDialog* helpViewer(QWidget* parent, const QUrl& page);

// Dialogs for a run without a user (screenshots, benchmarks): nothing is asked,
// every choice is a cancel, and messages go to standard error after the prefix.
class UnattendedDialogs final : public Dialogs {
public:
    explicit UnattendedDialogs(QString prefix = QStringLiteral("orvalia: "))
        : prefix_(std::move(prefix)) {}
    std::optional<QString> chooseDataFile(QWidget*) override { return std::nullopt; }
    std::optional<QString> chooseReportFile(QWidget*, const QString&) override {
        return std::nullopt;
    }
    std::optional<ChartFileChoice> chooseChartFile(QWidget*, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(QWidget*, const SaveFileRequest&) override {
        return std::nullopt;
    }
    // The reason the dialog would have been shown, as a message.
    std::optional<ReadOptions> chooseReadOptions(QWidget* parent,
                                                 const ImportRequest& request) override;
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    void showMessage(QWidget*, const QString& text, QMessageBox::Icon) override;
    bool desktopCanOpen(const QUrl&) override { return false; }
    void showHelpViewer(QWidget*, const QUrl&) override {}

private:
    QString prefix_;
};

}  // namespace orvalia::ui
