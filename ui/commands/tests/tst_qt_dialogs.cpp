// Qt's real dialogs as the window shows them: each dialog is run modally, found
// with QApplication::activeModalWidget() from a timer while it waits, handled once
// it is the active window (as a user meets it, its file name field holding the
// focus), checked and closed. Qt's own (non-native) dialogs are used so that they
// can be found; a guard closes whatever is still open after a few seconds, so no
// test can hang.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "dialogs.h"
#include "file_names.h"

using orvalia::ui::QtDialogs;

namespace {

constexpr int kGuardMilliseconds = 5000;

// Closes every dialog still on screen: the guard against a test left waiting.
void closeEveryDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
}

// Runs `show`, which opens a modal dialog and waits for it. Once the dialog is up
// and has become the active window, `handle` gets it; `handle` records what it sees
// and must close it. Returns whether a modal dialog was found and activated at all.
// Should `handle` leave the dialog open, or no dialog appear, the guard closes
// everything after kGuardMilliseconds.
//
// The activation comes through the window system's event queue some time after the
// dialog shows: waiting for it gives every test the same dialog, whatever the load
// of the machine, rather than one whose focus depends on which event came first.
bool whileModal(const std::function<void(QDialog*)>& handle, const std::function<void()>& show) {
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll.stop();
        if (!QTest::qWaitForWindowActive(dialog, kGuardMilliseconds / 2)) return dialog->reject();
        found = true;
        handle(dialog);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        poll.stop();
        closeEveryDialog();
    });
    poll.start();
    guard.start(kGuardMilliseconds);
    show();
    return found;
}

bool writeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("1\r\n") == 3;
}

// What the tests read off a file dialog.
struct FileDialogSeen {
    QString className;
    QString objectName;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::Directory;
    QStringList nameFilters;
    QString defaultSuffix;
    bool dontConfirmOverwrite = false;
    QStringList startFiles;
};

FileDialogSeen seeFileDialog(QDialog* dialog) {
    FileDialogSeen seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.objectName = dialog->objectName();
    if (auto* file = qobject_cast<QFileDialog*>(dialog)) {
        seen.acceptMode = file->acceptMode();
        seen.fileMode = file->fileMode();
        seen.nameFilters = file->nameFilters();
        seen.defaultSuffix = file->defaultSuffix();
        seen.dontConfirmOverwrite = file->testOption(QFileDialog::DontConfirmOverwrite);
        seen.startFiles = file->selectedFiles();
    }
    return seen;
}

// Types `path` into a Qt file dialog's file name field, as a user would. Not
// QFileDialog::selectFile: it leaves the field alone while the field has the focus,
// which it has in an active dialog.
bool typeFileName(QDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) return false;
    name->setText(path);
    return true;
}

// Types `path` into a Qt file dialog and closes it as accepted, without the
// dialog's own checks (which wait for the folder to be read).
void pickAndAccept(QDialog* dialog, const QString& path) {
    if (!typeFileName(dialog, path)) return dialog->reject();
    dialog->done(QDialog::Accepted);
}

}  // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void openDialogShowsDataFiles();
    void openDialogCancelGivesNothing();
    void openDialogTakesANameThatIsNotUtf8();
    void saveDialogAsksNothingAndAddsNoSuffix();
    void saveDialogReplacesWithoutAQuestion();
    void saveDialogCancelGivesNothing();
    void chartDialogOffersTheThreeFormats();
    void chartDialogCancelGivesNothing();
    void exportDialogIsTheRequestedOne();
    void importDialogGivesTheChosenOptions();
    void printDialogOffersCopiesButNoPageChoice();
    void messageBoxHasOnlyOkAndTheProgramName();
};

void QtDialogsTest::openDialogShowsDataFiles() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString data = folder.filePath(QStringLiteral("caudales.txt"));
    QVERIFY(writeFile(data));

    QtDialogs dialogs;
    FileDialogSeen seen;
    std::optional<QString> chosen;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            seen = seeFileDialog(dialog);
            pickAndAccept(dialog, data);
        },
        [&] { chosen = dialogs.chooseDataFile(nullptr); });

    QVERIFY(found);
    QCOMPARE(seen.className, QStringLiteral("QFileDialog"));
    QCOMPARE(seen.objectName, QStringLiteral("CommonDialog1"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);  // existing files only
    QCOMPARE(seen.nameFilters, (QStringList{QStringLiteral("Datos (*.txt *.csv *.dat *.tsv)"),
                                            QStringLiteral("Todos los archivos (*)")}));
    QCOMPARE(seen.defaultSuffix, QStringLiteral("txt"));
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, data);
}

void QtDialogsTest::openDialogCancelGivesNothing() {
    QtDialogs dialogs;
    std::optional<QString> chosen = QStringLiteral("not asked");
    QVERIFY(whileModal([](QDialog* dialog) { dialog->reject(); },
                       [&] { chosen = dialogs.chooseDataFile(nullptr); }));
    QVERIFY(!chosen.has_value());
}

void QtDialogsTest::openDialogTakesANameThatIsNotUtf8() {
    // "caño.txt" written under a Latin-1 locale: its text in the dialog has U+FFFD
    // for the byte 0xF1, and no file has that text's name.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray bytes = QFile::encodeName(folder.path()) + "/ca\xF1o.txt";
    {
        FILE* file = std::fopen(bytes.constData(), "wb");
        QVERIFY(file != nullptr);
        QVERIFY(std::fputs("1\r\n", file) >= 0 && std::fclose(file) == 0);
    }
    const QString shown = QFile::decodeName(bytes);
    QVERIFY(!QFileInfo::exists(shown));

    QtDialogs dialogs;
    bool closedAtOnce = false;
    std::optional<QString> chosen;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            if (!typeFileName(dialog, shown)) return dialog->reject();
            dialog->accept();  // the dialog's own accept, with its checks
            closedAtOnce = !dialog->isVisible();
            if (dialog->isVisible()) closeEveryDialog();
        },
        [&] { chosen = dialogs.chooseDataFile(nullptr); });

    QVERIFY(found);
    QVERIFY(closedAtOnce);  // no "file not found" on top of it
    QVERIFY(chosen.has_value());
    QCOMPARE(orvalia::ui::localFileName(*chosen), bytes);  // the bytes, found again
}

void QtDialogsTest::saveDialogAsksNothingAndAddsNoSuffix() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString last = folder.filePath(QStringLiteral("informe-anterior.txt"));
    const QString typed = folder.filePath(QStringLiteral("informe"));  // no extension

    QtDialogs dialogs;
    FileDialogSeen seen;
    std::optional<QString> chosen;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            seen = seeFileDialog(dialog);
            pickAndAccept(dialog, typed);
        },
        [&] { chosen = dialogs.chooseReportFile(nullptr, last); });

    QVERIFY(found);
    QCOMPARE(seen.className, QStringLiteral("QFileDialog"));
    QCOMPARE(seen.objectName, QStringLiteral("CommonDialog2"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QCOMPARE(seen.nameFilters, QStringList{QStringLiteral("Texto (*.txt)")});
    QVERIFY(seen.dontConfirmOverwrite);
    QCOMPARE(seen.defaultSuffix, QString());
    QCOMPARE(seen.startFiles, QStringList{last});  // starts with the name chosen last
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, typed);  // used as typed: no ".txt" added
}

void QtDialogsTest::saveDialogReplacesWithoutAQuestion() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("informe.txt"));
    QVERIFY(writeFile(existing));

    // The dialog's own accept, with its checks: for an existing file it would put an
    // overwrite question on top of itself, unless told not to.
    QtDialogs dialogs;
    bool questioned = false;
    bool closedAtOnce = false;
    std::optional<QString> chosen;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            QTimer::singleShot(200, dialog, [&, dialog] {
                QWidget* top = QApplication::activeModalWidget();
                if (top == nullptr || top == dialog) return;
                questioned = true;
                if (auto* box = qobject_cast<QDialog*>(top)) box->reject();
            });
            auto* file = qobject_cast<QFileDialog*>(dialog);
            if (file == nullptr || !typeFileName(dialog, existing)) return dialog->reject();
            dialog->accept();  // QFileDialog::accept, with its checks
            closedAtOnce = !file->isVisible();
            if (file->isVisible()) file->reject();
        },
        [&] { chosen = dialogs.chooseReportFile(nullptr, QString()); });

    QVERIFY(found);
    QVERIFY(!questioned);
    QVERIFY(closedAtOnce);
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, existing);
}

void QtDialogsTest::saveDialogCancelGivesNothing() {
    QtDialogs dialogs;
    std::optional<QString> chosen = QStringLiteral("not asked");
    QVERIFY(whileModal([](QDialog* dialog) { dialog->reject(); },
                       [&] { chosen = dialogs.chooseReportFile(nullptr, QString()); }));
    QVERIFY(!chosen.has_value());
}

void QtDialogsTest::chartDialogOffersTheThreeFormats() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString last = folder.filePath(QStringLiteral("grafico.svg"));
    const QString typed = folder.filePath(QStringLiteral("grafico-rio"));

    QtDialogs dialogs;
    FileDialogSeen seen;
    QString startFilter;
    QString suffixAfterPdf;
    std::optional<orvalia::ui::ChartFileChoice> chosen;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            seen = seeFileDialog(dialog);
            auto* file = qobject_cast<QFileDialog*>(dialog);
            if (file == nullptr) return dialog->reject();
            startFilter = file->selectedNameFilter();
            // The user picks the PDF filter in the dialog's list of file types.
            auto* types = file->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            if (types == nullptr) return dialog->reject();
            QTest::keyClick(types, Qt::Key_Down);  // from SVG to PDF
            suffixAfterPdf = file->defaultSuffix();
            pickAndAccept(dialog, typed);
        },
        [&] { chosen = dialogs.chooseChartFile(nullptr, last); });

    QVERIFY(found);
    QCOMPARE(seen.className, QStringLiteral("QFileDialog"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QCOMPARE(seen.nameFilters, (QStringList{QStringLiteral("Imagen PNG (*.png)"),
                                            QStringLiteral("Imagen SVG (*.svg)"),
                                            QStringLiteral("Documento PDF (*.pdf)")}));
    QVERIFY(!seen.dontConfirmOverwrite);  // an export asks before replacing a file
    // It starts with the name chosen last, under that name's format.
    QCOMPARE(seen.startFiles, QStringList{last});
    QCOMPARE(startFilter, QStringLiteral("Imagen SVG (*.svg)"));
    QCOMPARE(seen.defaultSuffix, QStringLiteral("svg"));
    QCOMPARE(suffixAfterPdf, QStringLiteral("pdf"));
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->format, orvalia::ui::ChartFormat::Pdf);
}

void QtDialogsTest::chartDialogCancelGivesNothing() {
    QtDialogs dialogs;
    std::optional<orvalia::ui::ChartFileChoice> chosen = orvalia::ui::ChartFileChoice{};
    QVERIFY(whileModal([](QDialog* dialog) { dialog->reject(); },
                       [&] { chosen = dialogs.chooseChartFile(nullptr, QString()); }));
    QVERIFY(!chosen.has_value());
}

void QtDialogsTest::exportDialogIsTheRequestedOne() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    orvalia::ui::SaveFileRequest request;
    request.objectName = QStringLiteral("TableExportDialog");
    request.title = QStringLiteral("Exportar tabla");
    request.filter = QStringLiteral("Valores separados por comas (*.csv)");
    request.suffix = QStringLiteral("csv");
    request.lastName = folder.filePath(QStringLiteral("rio-cuantiles.csv"));
    const QString typed = folder.filePath(QStringLiteral("otra.csv"));

    for (const bool accept : {true, false}) {
        QtDialogs dialogs;
        FileDialogSeen seen;
        QString title;
        std::optional<QString> chosen = QStringLiteral("sin respuesta");
        QVERIFY(whileModal(
            [&](QDialog* dialog) {
                seen = seeFileDialog(dialog);
                title = dialog->windowTitle();
                if (accept)
                    pickAndAccept(dialog, typed);
                else
                    dialog->reject();
            },
            [&] { chosen = dialogs.chooseSaveFile(nullptr, request); }));
        QCOMPARE(seen.className, QStringLiteral("QFileDialog"));
        QCOMPARE(seen.objectName, request.objectName);
        QCOMPARE(title, request.title);
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(seen.nameFilters, QStringList{request.filter});
        QCOMPARE(seen.defaultSuffix, request.suffix);
        QVERIFY(!seen.dontConfirmOverwrite);  // it asks before replacing a file
        QCOMPARE(seen.startFiles, QStringList{request.lastName});
        QCOMPARE(chosen, accept ? std::optional<QString>(typed) : std::nullopt);
    }
}

void QtDialogsTest::importDialogGivesTheChosenOptions() {
    orvalia::ui::ImportRequest request;
    request.columns.names = {QStringLiteral("codigo"), QStringLiteral("dia"),
                             QStringLiteral("medida")};
    request.columns.named = true;
    request.columns.dateColumn = 1;
    request.columns.valueColumn = 2;
    request.options.reduction.keepYears = {1995};  // the detailed window's, left alone

    // Shown because the reader could not tell the columns: the columns that hold a
    // date and a number are proposed, the other choices are the defaults; accepted
    // with other choices.
    request.reason = QStringLiteral("Línea 1: el encabezado no tiene la columna de la fecha.");
    QtDialogs dialogs;
    QString objectName;
    QStringList items;
    QStringList shown;
    double missingShown = 0;
    std::optional<orvalia::ReadOptions> chosen;
    QVERIFY(whileModal(
        [&](QDialog* dialog) {
            objectName = dialog->objectName();
            auto* date = dialog->findChild<QComboBox*>(QStringLiteral("dateColumnBox"));
            auto* value = dialog->findChild<QComboBox*>(QStringLiteral("valueColumnBox"));
            auto* start = dialog->findChild<QComboBox*>(QStringLiteral("waterYearStartBox"));
            auto* missing = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("maxMissingBox"));
            auto* codes = dialog->findChild<QLineEdit*>(QStringLiteral("missingCodesEdit"));
            if (!date || !value || !start || !missing || !codes) return dialog->reject();
            for (int i = 0; i < date->count(); ++i) items << date->itemText(i);
            shown = QStringList{date->currentText(), value->currentText(), start->currentText(),
                                codes->text()};
            missingShown = missing->value();
            value->setCurrentIndex(1);  // "codigo"
            start->setCurrentText(QStringLiteral("Enero"));
            missing->setValue(5);
            codes->setText(QStringLiteral(" -9999, ,-1 "));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        },
        [&] { chosen = dialogs.chooseReadOptions(nullptr, request); }));
    QCOMPARE(objectName, QStringLiteral("importDialog"));
    QCOMPARE(items, (QStringList{QStringLiteral("Automática"), QStringLiteral("codigo"),
                                 QStringLiteral("dia"), QStringLiteral("medida")}));
    QCOMPARE(shown, (QStringList{QStringLiteral("dia"), QStringLiteral("medida"),
                                 QStringLiteral("Octubre"), QString()}));
    QCOMPARE(missingShown, 10.0);
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->dateColumn, std::string("2"));  // by number: names may repeat
    QCOMPARE(chosen->valueColumn, std::string("1"));
    QCOMPARE(chosen->reduction.waterYearStart, 1);
    QCOMPARE(chosen->reduction.maxMissing, 0.05);
    QVERIFY((chosen->missingCodes == std::vector<std::string>{"-9999", "-1"}));
    QVERIFY((chosen->reduction.keepYears == std::vector<int>{1995}));

    // Asked for, on a file read by the reader's own rules: it starts with those, and a
    // cancel gives nothing.
    request.reason.clear();
    request.options.dateColumn = "dia";  // a name from the command line, any case
    QStringList started;
    chosen = orvalia::ReadOptions{};
    QVERIFY(whileModal(
        [&](QDialog* dialog) {
            for (const char* name : {"dateColumnBox", "valueColumnBox"})
                if (auto* box = dialog->findChild<QComboBox*>(QString::fromLatin1(name)))
                    started << box->currentText();
            dialog->reject();
        },
        [&] { chosen = dialogs.chooseReadOptions(nullptr, request); }));
    QCOMPARE(started, (QStringList{QStringLiteral("dia"), QStringLiteral("Automática")}));
    QVERIFY(!chosen.has_value());
}

void QtDialogsTest::printDialogOffersCopiesButNoPageChoice() {
    for (const bool accept : {true, false}) {
        QPrinter printer;
        QtDialogs dialogs;
        QString className;
        QString objectName;
        QAbstractPrintDialog::PrintDialogOptions options;
        QPrinter* dialogPrinter = nullptr;
        bool answer = !accept;
        const bool found = whileModal(
            [&](QDialog* dialog) {
                className = QString::fromLatin1(dialog->metaObject()->className());
                objectName = dialog->objectName();
                if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                    options = print->options();
                    dialogPrinter = print->printer();
                }
                dialog->done(accept ? QDialog::Accepted : QDialog::Rejected);
            },
            [&] { answer = dialogs.choosePrinter(nullptr, printer); });

        QVERIFY(found);
        QCOMPARE(className, QStringLiteral("QPrintDialog"));
        QCOMPARE(objectName, QStringLiteral("CommonDialog1"));
        // The whole window is printed once per copy: printing to a file and the page
        // size may be chosen, but no page range, selection or current page.
        QCOMPARE(options,
                 QAbstractPrintDialog::PrintDialogOptions(QAbstractPrintDialog::PrintToFile |
                                                          QAbstractPrintDialog::PrintShowPageSize));
        QCOMPARE(dialogPrinter, &printer);  // the window's printer, which it may change
        QCOMPARE(answer, accept);
    }
}

void QtDialogsTest::messageBoxHasOnlyOkAndTheProgramName() {
    // The caption is the application's name, whatever it is.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Orvalia de prueba"));
    QtDialogs dialogs;
    QString className;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons;
    const bool found = whileModal(
        [&](QDialog* dialog) {
            className = QString::fromLatin1(dialog->metaObject()->className());
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                text = box->text();
                title = box->windowTitle();
                icon = box->icon();
                buttons = box->standardButtons();
            }
            dialog->accept();
        },
        [&] {
            dialogs.showMessage(nullptr, QStringLiteral("No se pudo escribir el informe."),
                                QMessageBox::NoIcon);
        });

    QCoreApplication::setApplicationName(before);

    QVERIFY(found);
    QCOMPARE(className, QStringLiteral("QMessageBox"));
    QCOMPARE(text, QStringLiteral("No se pudo escribir el informe."));
    QCOMPARE(title, QStringLiteral("Orvalia de prueba"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A native dialog is invisible to activeModalWidget(): use Qt's own everywhere.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QtDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qt_dialogs.moc"
