#include <sys/stat.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "dialogs.h"
#include "file_names.h"

namespace orvalia::ui {

namespace {
const QString kTextFilter = QStringLiteral("Texto (*.txt)");
// Data files come as text under several names: a list of maxima, a spreadsheet's
// export, an agency's daily series.
const QStringList kDataFilters = {QStringLiteral("Datos (*.txt *.csv *.dat *.tsv)"),
                                  QStringLiteral("Todos los archivos (*)")};

struct ChartFilter {
    ChartFormat format;
    const char* filter;
    const char* suffix;
};
constexpr ChartFilter kChartFilters[] = {
    {ChartFormat::Png, "Imagen PNG (*.png)", "png"},
    {ChartFormat::Svg, "Imagen SVG (*.svg)", "svg"},
    {ChartFormat::Pdf, "Documento PDF (*.pdf)", "pdf"},
};
}  // namespace

QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Orvalia") : name;
}

namespace {

// The open dialog. A file whose name is not valid UTF-8 is listed under a text that
// lost those bytes, and QFileDialog's own check finds no file of that name and
// refuses it; the file is there, found again by localFileName(), and is taken.
class DataFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && files.constFirst().contains(QChar::ReplacementCharacter) &&
            !QFileInfo::exists(files.constFirst())) {
            struct stat st {};
            if (::stat(localFileName(files.constFirst()).constData(), &st) == 0 &&
                !S_ISDIR(st.st_mode)) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<QString> QtDialogs::chooseDataFile(QWidget* parent) {
    DataFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(kDataFilters);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseReportFile(QWidget* parent, const QString& lastName) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CommonDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kTextFilter);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!lastName.isEmpty()) dialog.selectFile(lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<ChartFileChoice> QtDialogs::chooseChartFile(QWidget* parent,
                                                          const QString& lastName) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ChartExportDialog"));
    dialog.setWindowTitle(QStringLiteral("Exportar gráfico"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const ChartFilter& entry : kChartFilters) filters << QString::fromUtf8(entry.filter);
    dialog.setNameFilters(filters);
    // A name typed without a suffix gets the one of the filter in force.
    auto filterOf = [](const QString& filter) -> const ChartFilter& {
        for (const ChartFilter& entry : kChartFilters)
            if (filter == QString::fromUtf8(entry.filter)) return entry;
        return kChartFilters[0];
    };
    dialog.setDefaultSuffix(QString::fromLatin1(kChartFilters[0].suffix));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filterOf](const QString& filter) {
                         dialog.setDefaultSuffix(QString::fromLatin1(filterOf(filter).suffix));
                     });
    if (!lastName.isEmpty()) {
        const QString suffix = QFileInfo(lastName).suffix().toLower();
        for (const ChartFilter& entry : kChartFilters) {
            if (suffix == QLatin1String(entry.suffix)) {
                dialog.selectNameFilter(QString::fromUtf8(entry.filter));
                dialog.setDefaultSuffix(QString::fromLatin1(entry.suffix));
            }
        }
        dialog.selectFile(lastName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ChartFileChoice{dialog.selectedFiles().constFirst(),
                           filterOf(dialog.selectedNameFilter()).format};
}

std::optional<QString> QtDialogs::chooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.suffix);
    if (!request.lastName.isEmpty()) dialog.selectFile(request.lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<ReadOptions> QtDialogs::chooseReadOptions(QWidget* parent,
                                                        const ImportRequest& request) {
    ImportDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.readOptions();
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    // The whole window is printed once per copy: no page range, selection or
    // current page to choose.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::desktopCanOpen(const QUrl& url) {
    return desktopHasHandler(url, systemDesktopHandlers());
}

void QtDialogs::showHelpViewer(QWidget* parent, const QUrl& page) {
    QDialog* viewer = helpViewer(parent, page);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

namespace {

// Draws every picture of `document` at its own size or, where that is wider than
// `width`, scaled down to it with its proportions kept. The size the page gives is
// kept with the picture, so that a wider viewer gets it back.
void fitPictures(QTextDocument& document, qreal width) {
    constexpr int kNaturalSize = QTextFormat::UserProperty;
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Picture> pictures;  // found first: changing a format changes the fragments
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextImageFormat picture = fragment.charFormat().toImageFormat();
            if (picture.isValid() && picture.width() > 0)
                pictures << Picture{fragment.position(), fragment.length(), picture};
        }
    }
    for (Picture& picture : pictures) {
        QTextImageFormat& format = picture.format;
        if (!format.hasProperty(kNaturalSize))
            format.setProperty(kNaturalSize, QSizeF(format.width(), format.height()));
        const QSizeF natural = format.property(kNaturalSize).toSizeF();
        const qreal shown = std::min(natural.width(), std::max(width, 16.0));
        if (shown == format.width()) continue;
        format.setWidth(shown);
        if (natural.height() > 0) format.setHeight(natural.height() * shown / natural.width());
        QTextCursor cursor(&document);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// The viewer's browser: the page's pictures follow its width.
class HelpBrowser final : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
        connect(this, &QTextBrowser::sourceChanged, this, [this] { fitToWidth(); });
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        fitToWidth();
    }

private:
    void fitToWidth() {
        // Less the document's margins on both sides.
        fitPictures(*document(), viewport()->width() - 2 * document()->documentMargin() - 4);
    }
};

}  // namespace

QDialog* helpViewer(QWidget* parent, const QUrl& page) {
    const QString name = QStringLiteral("HelpViewer");
    auto* viewer = parent != nullptr ? parent->findChild<QDialog*>(name) : nullptr;
    QTextBrowser* browser = nullptr;
    if (viewer == nullptr) {
        viewer = new QDialog(parent, Qt::Window);
        viewer->setObjectName(name);
        viewer->setWindowTitle(QStringLiteral("Ayuda de %1").arg(applicationTitle()));
        viewer->setAttribute(Qt::WA_DeleteOnClose, parent == nullptr);
        browser = new HelpBrowser(viewer);
        browser->setObjectName(QStringLiteral("helpBrowser"));
        // Addresses outside the page go to the desktop, which may or may not open them.
        browser->setOpenExternalLinks(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, viewer);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, viewer, &QDialog::close);
        auto* layout = new QVBoxLayout(viewer);
        layout->addWidget(browser);
        layout->addWidget(buttons);
        viewer->resize(900, 650);
    } else {
        browser = viewer->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    }
    if (browser->source() == page)
        browser->reload();
    else
        browser->setSource(page);
    return viewer;
}

std::optional<ReadOptions> UnattendedDialogs::chooseReadOptions(QWidget* parent,
                                                                const ImportRequest& request) {
    if (!request.reason.isEmpty()) showMessage(parent, request.reason, QMessageBox::Warning);
    return std::nullopt;
}

void UnattendedDialogs::showMessage(QWidget*, const QString& text, QMessageBox::Icon) {
    std::fprintf(stderr, "%s%s\n", prefix_.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
}

}  // namespace orvalia::ui
