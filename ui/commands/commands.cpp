#include "commands.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QSvgGenerator>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "file_names.h"
#include "orvalia/report.h"
#include "orvalia/save_target.h"

namespace orvalia::ui {

namespace {

const QString kHelpPage = QStringLiteral("Help/Quenda/Quenda.html");
const QString kHelpSettingKey = QStringLiteral("helpPageAddress");

// Collects what Qt reports through qWarning and friends while a print job runs,
// so that a failed job can tell the user what the print system said. Messages
// still reach the handler that was installed before.
class QtMessageCollector {
public:
    QtMessageCollector() {
        active_ = this;
        previous_ = qInstallMessageHandler(&QtMessageCollector::handle);
    }
    ~QtMessageCollector() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    QtMessageCollector(const QtMessageCollector&) = delete;
    QtMessageCollector& operator=(const QtMessageCollector&) = delete;

    QString text() const { return messages_.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (active_ != nullptr && type != QtDebugMsg && type != QtInfoMsg) {
            active_->messages_.append(message);
        }
        if (active_ != nullptr && active_->previous_ != nullptr) {
            active_->previous_(type, context, message);
        }
    }

    static inline QtMessageCollector* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList messages_;
};

// Why a file cannot be written at `path`, in the user's words, when the cause is
// plain to see: a missing folder, or the name of a folder.
std::optional<QString> plainUnwritableReason(const QString& path) {
    const QFileInfo file(path);
    if (!file.absoluteDir().exists())
        return QStringLiteral("La carpeta «%1» no existe.")
            .arg(QDir::toNativeSeparators(file.absolutePath()));
    if (file.isDir()) return QStringLiteral("El nombre elegido es el de una carpeta.");
    return std::nullopt;
}

// Whether both names stand for one existing file (the same device and inode, links
// followed).
bool isSameFile(const QString& a, const QByteArray& b) {
    return !a.isEmpty() && orvalia::isSameFile(localFileName(a).toStdString(), b.toStdString());
}

QString dataFileRefusal(const QString& path) {
    return QStringLiteral(
               "«%1» es el archivo de datos que se está mostrando: no se reemplaza, para que "
               "sus datos no se pierdan. Elija otro nombre.")
        .arg(QDir::toNativeSeparators(path));
}

// Why the file already at `path` (links followed) must not be replaced by a new
// one, in the user's words, or nullopt when it may be (or there is none).
std::optional<QString> refusedTarget(const QString& path, const QByteArray& keep) {
    const QByteArray name = localFileName(path);
    std::vector<std::string> protectedFiles;
    if (!keep.isEmpty()) protectedFiles.push_back(keep.toStdString());
    const std::optional<SaveRefusal> refusal = checkSaveTarget(name.toStdString(), protectedFiles);
    if (!refusal) return std::nullopt;
    const QString shown = QDir::toNativeSeparators(path);
    switch (refusal->reason) {
        case SaveRefusalReason::Folder:
            return QStringLiteral("El nombre elegido es el de una carpeta.");
        case SaveRefusalReason::NotRegular:
            return QStringLiteral(
                       "«%1» no es un archivo normal, es %2: no se reemplaza. Elija otro "
                       "nombre.")
                .arg(shown, specialFileKind(name).value_or(QStringLiteral("un archivo especial")));
        case SaveRefusalReason::DataFile:
            return dataFileRefusal(path);
        case SaveRefusalReason::NoFolder: {
            // The shared sentence, begun with a capital: "La carpeta «…» no existe."
            QString message = QString::fromStdString(refusal->message);
            if (!message.isEmpty()) message[0] = message[0].toUpper();
            return message;
        }
        case SaveRefusalReason::ReadOnly:
            break;
    }
    return QStringLiteral("El archivo «%1» es de solo lectura: no se reemplaza.").arg(shown);
}

// Writes `path` through a temporary file beside it, which replaces `path` only when
// `write` returned true and every byte is on disk; nothing is left behind otherwise.
// A file that is there already and is not a regular, writable file, or is `keep`
// (by device and inode), is refused before anything is written. nullopt on
// success, else why it failed.
std::optional<QString> saveAtomically(const QString& path,
                                      const std::function<bool(QIODevice&)>& write,
                                      const QByteArray& keep = QByteArray()) {
    if (std::optional<QString> refused = refusedTarget(path, keep)) return refused;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // The new file takes the owner and group of the one it replaces, where this user
    // may give them.
    if (const std::optional<int> error =
            keepOwnership(file.handle(), localFileName(path).toStdString())) {
        file.cancelWriting();
        return QStringLiteral("No se pudieron conservar el propietario y el grupo del archivo: %1")
            .arg(QString::fromStdString(describeErrno(*error)));
    }
    if (!write(file)) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

QString printTarget(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName();
    return printer.printerName();
}

QString printFailure(const QPrinter& printer, const QString& what, const QString& qtSays) {
    QString text = what;
    const QString target = printTarget(printer);
    if (!target.isEmpty()) text += QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(target));
    text += QLatin1Char('.');
    text += QLatin1Char('\n');
    // The PDF writer says nothing of its file; the usual cause is a missing folder.
    if (printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty()) {
        if (const std::optional<QString> reason = plainUnwritableReason(target))
            text += *reason + QLatin1Char('\n');
    }
    text +=
        qtSays.isEmpty() ? QStringLiteral("El sistema de impresión no dio más detalles.") : qtSays;
    return text;
}

// The largest rectangle of the image's proportions that fits in `area`, centred in it.
QRectF fittedRect(const QSize& image, const QRectF& area) {
    if (image.isEmpty() || area.isEmpty()) return {};
    const QSizeF size = QSizeF(image).scaled(area.size(), Qt::KeepAspectRatio);
    return {area.left() + (area.width() - size.width()) / 2.0,
            area.top() + (area.height() - size.height()) / 2.0, size.width(), size.height()};
}

const char* suffixOf(ChartFormat format) {
    switch (format) {
        case ChartFormat::Svg:
            return "svg";
        case ChartFormat::Pdf:
            return "pdf";
        case ChartFormat::Png:
            break;
    }
    return "png";
}

bool paintOn(QPaintDevice& device, const ChartPicture& picture) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    picture.paint(painter);
    return painter.end();
}

// An SVG names the font of each text, and Qt writes the family that the program
// asked for. Where the platform drew a text with a substitute (a layout's font
// that this system lacks), the drawing names the substitute instead, so that
// its viewer finds the font the picture was laid out with.
QByteArray withFontsDrawn(const QByteArray& svg) {
    static const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
    QString text = QString::fromUtf8(svg);
    QHash<QString, QString> drawn;
    QString result;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = family.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString asked = match.captured(1);
        auto found = drawn.find(asked);
        if (found == drawn.end())
            found = drawn.insert(asked, QFontInfo(QFont(asked)).family().toHtmlEscaped());
        result += QStringView(text).mid(done, match.capturedStart(1) - done);
        result += *found;
        done = match.capturedEnd(1);
    }
    result += QStringView(text).mid(done);
    return result.toUtf8();
}

bool writeChart(QIODevice& out, ChartFormat format, const ChartPicture& picture, int dpi) {
    const QString title = QStringLiteral("Orvalia — gráfico de frecuencias");
    switch (format) {
        case ChartFormat::Png: {
            QImage image(picture.size * picture.pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(picture.pixelRatio);
            image.fill(Qt::transparent);
            return paintOn(image, picture) && image.save(&out, "PNG");
        }
        case ChartFormat::Svg: {
            QBuffer drawing;
            QSvgGenerator svg;
            svg.setOutputDevice(&drawing);
            svg.setResolution(dpi);
            svg.setSize(picture.size);
            svg.setViewBox(QRect(QPoint(0, 0), picture.size));
            svg.setTitle(title);
            if (!paintOn(svg, picture)) return false;
            const QByteArray bytes = withFontsDrawn(drawing.data());
            return out.write(bytes) == bytes.size();
        }
        case ChartFormat::Pdf: {
            QPdfWriter pdf(&out);
            pdf.setResolution(dpi);
            pdf.setTitle(title);
            pdf.setCreator(QStringLiteral("Orvalia"));
            const QSizeF points = QSizeF(picture.size) * 72.0 / dpi;
            pdf.setPageLayout(
                QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            return paintOn(pdf, picture);
        }
    }
    return false;
}

QString helpSettingText() {
    QSettings settings(QStringLiteral("Orvalia"), QStringLiteral("Orvalia"));
    return settings.value(kHelpSettingKey).toString().trimmed();
}

// Only web pages and local files are handed to the desktop; anything else (other
// schemes, relative texts, command lines) is refused.
bool isAcceptedHelpAddress(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    if (scheme == QLatin1String("file")) return !url.toLocalFile().isEmpty();
    return false;
}

}  // namespace

CommandOutcome saveReport(Dialogs& dialogs, QWidget* parent, const GridTexts& grid,
                          char decimalSeparator, QString& lastName, const QByteArray& dataFile) {
    const std::optional<QString> chosen = dialogs.chooseReportFile(parent, lastName);
    if (!chosen) return CommandOutcome::Cancelled;
    // The data file is never replaced, and the dialog is not left pointing at it.
    if (isSameFile(*chosen, dataFile)) {
        dialogs.showMessage(parent, dataFileRefusal(*chosen), QMessageBox::NoIcon);
        return CommandOutcome::Failed;
    }
    lastName = *chosen;

    const std::string bytes = buildReport(grid, decimalSeparator);

    // Written atomically, so a failure leaves an older report untouched.
    const std::optional<QString> error = saveAtomically(
        *chosen,
        [&bytes](QIODevice& out) {
            const auto size = static_cast<qint64>(bytes.size());
            return out.write(bytes.data(), size) == size;
        },
        dataFile);
    if (error) {
        dialogs.showMessage(parent, *error, QMessageBox::NoIcon);
        return CommandOutcome::Failed;
    }
    return CommandOutcome::Done;
}

CommandOutcome printWindow(Dialogs& dialogs, QWidget* parent, QPrinter& printer,
                           const QImage& windowImage) {
    if (!dialogs.choosePrinter(parent, printer)) return CommandOutcome::Cancelled;

    // The dialog leaves the number of copies in the printer. The copies are drawn
    // as pages of their own, so the print system must not repeat them again.
    const int copies = printer.copyCount();
    printer.setCopyCount(1);

    // The window is wider than tall: landscape for this job and for the next
    // showing of the dialog.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!printer.pageLayout().pageSize().isValid()) {
        printer.setPageSize(QPageSize(QPageSize::A4));
    }

    if (copies <= 0) return CommandOutcome::Done;

    QtMessageCollector qtMessages;
    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs.showMessage(
            parent,
            printFailure(printer, QStringLiteral("No se pudo comenzar la impresión"),
                         qtMessages.text()),
            QMessageBox::NoIcon);
        return CommandOutcome::Failed;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // With the page's margins in force the painter's origin is the corner of the
    // paint rectangle, and one unit is one device pixel.
    const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF target = fittedRect(windowImage.size(), QRectF(QPointF(0, 0), paintRect.size()));

    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && !printer.newPage()) {
            painter.end();
            dialogs.showMessage(
                parent,
                printFailure(printer,
                             QStringLiteral("La impresión se detuvo en la copia %1 de %2")
                                 .arg(copy + 1)
                                 .arg(copies),
                             qtMessages.text()),
                QMessageBox::NoIcon);
            return CommandOutcome::Failed;
        }
        if (!target.isEmpty()) painter.drawImage(target, windowImage);
    }
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error) {
        dialogs.showMessage(
            parent,
            printFailure(printer, QStringLiteral("La impresora informó de un error"),
                         qtMessages.text()),
            QMessageBox::NoIcon);
        return CommandOutcome::Failed;
    }
    return CommandOutcome::Done;
}

ChartFileChoice chartExportTarget(const ChartFileChoice& chosen) {
    const QString suffix = QFileInfo(chosen.path).suffix().toLower();
    for (ChartFormat format : {ChartFormat::Png, ChartFormat::Svg, ChartFormat::Pdf})
        if (suffix == QLatin1String(suffixOf(format))) return {chosen.path, format};
    QString path = chosen.path;
    if (!path.endsWith(QLatin1Char('.'))) path += QLatin1Char('.');
    return {path + QLatin1String(suffixOf(chosen.format)), chosen.format};
}

CommandOutcome exportChart(Dialogs& dialogs, QWidget* parent, const ChartPicture& picture,
                           QString& lastName, const QByteArray& dataFile) {
    const std::optional<ChartFileChoice> chosen = dialogs.chooseChartFile(parent, lastName);
    if (!chosen) return CommandOutcome::Cancelled;
    const ChartFileChoice target = chartExportTarget(*chosen);
    lastName = target.path;

    // Texts are laid out for the screen's resolution; the vector devices get the
    // same, so that every caption keeps its size and place.
    const int dpi = parent != nullptr ? parent->logicalDpiY() : 96;
    return writeFileAtomically(
        dialogs, parent, target.path,
        QStringLiteral("No se pudo guardar el gráfico en «%1».")
            .arg(QDir::toNativeSeparators(target.path)),
        [&](QIODevice& out) { return writeChart(out, target.format, picture, dpi); }, dataFile);
}

CommandOutcome writeFileAtomically(Dialogs& dialogs, QWidget* parent, const QString& path,
                                   const QString& failure,
                                   const std::function<bool(QIODevice&)>& write,
                                   const QByteArray& keep) {
    const std::optional<QString> error = saveAtomically(path, write, keep);
    if (!error) return CommandOutcome::Done;
    // In the user's words where the cause is plain to see, else as the system said.
    dialogs.showMessage(parent,
                        failure + QLatin1Char('\n') + plainUnwritableReason(path).value_or(*error),
                        QMessageBox::Warning);
    return CommandOutcome::Failed;
}

QString programDataFolder(const QString& programFolder) {
    const QDir program(programFolder);
    // In the build tree the page lies beside the program.
    if (QFileInfo::exists(program.filePath(kHelpPage))) return QDir::cleanPath(programFolder);

    // Installed: <prefix>/bin/orvalia and <prefix>/share/orvalia.
    const QString installed =
        QDir::cleanPath(program.filePath(QStringLiteral(ORVALIA_BIN_TO_DATA_DIR "/orvalia")));
    if (QFileInfo::exists(QDir(installed).filePath(kHelpPage))) return installed;

    const QString configured = QStringLiteral(ORVALIA_INSTALL_DATA_DIR "/orvalia");
    if (QFileInfo::exists(QDir(configured).filePath(kHelpPage))) return configured;

    return installed;
}

QUrl defaultHelpPageAddress() {
    const QString folder = programDataFolder(QCoreApplication::applicationDirPath());
    return QUrl::fromLocalFile(QDir(folder).filePath(kHelpPage));
}

QUrl helpPageAddress() {
    const QString text = helpSettingText();
    if (text.isEmpty()) return defaultHelpPageAddress();
    return QUrl(text);
}

CommandOutcome openHelpPage(Dialogs& dialogs, QWidget* parent) {
    const QUrl url = helpPageAddress();
    if (!isAcceptedHelpAddress(url)) {
        QString shown = helpSettingText();
        if (shown.isEmpty()) shown = url.toString();
        dialogs.showMessage(
            parent,
            QStringLiteral("La dirección de la página de ayuda «%1» no se puede abrir: solo se "
                           "admiten direcciones web (http o https) y archivos locales (file).")
                .arg(shown),
            QMessageBox::Warning);
        return CommandOutcome::Failed;
    }
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        dialogs.showMessage(parent,
                            QStringLiteral("No se encontró la página de ayuda en «%1».")
                                .arg(QDir::toNativeSeparators(url.toLocalFile())),
                            QMessageBox::Warning);
        return CommandOutcome::Failed;
    }
    // The desktop opens the page in a process of its own; nothing waits for it.
    if (dialogs.desktopCanOpen(url) && QDesktopServices::openUrl(url)) return CommandOutcome::Done;

    // No browser: the page that ships with the program (or the local page of the
    // setting) in the program's own viewer, which needs no network.
    const QUrl page = url.isLocalFile() ? url : defaultHelpPageAddress();
    if (!QFileInfo::exists(page.toLocalFile())) {
        dialogs.showMessage(
            parent,
            QStringLiteral("No se pudo abrir la página de ayuda «%1»: el escritorio "
                           "no tiene un navegador, y la página que acompaña al "
                           "programa no está en «%2».")
                .arg(url.toDisplayString(), QDir::toNativeSeparators(page.toLocalFile())),
            QMessageBox::Warning);
        return CommandOutcome::Failed;
    }
    dialogs.showHelpViewer(parent, page);
    return CommandOutcome::Done;
}

DesktopHandlers systemDesktopHandlers() {
    DesktopHandlers desktop;
    desktop.openerFound = !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    desktop.browserVariable = qEnvironmentVariable("BROWSER").trimmed();
    // The browsers that xdg-open tries when no default is set, graphical ones only.
    for (const char* browser : {"x-www-browser", "firefox", "firefox-esr", "chromium",
                                "google-chrome", "epiphany", "konqueror"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty()) {
            desktop.fallbackBrowserFound = true;
            break;
        }
    }
    desktop.defaultFor = [](const QString& mimeType) {
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (xdgMime.isEmpty()) return QString();
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished();
            return QString();
        }
        if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return QString();
        return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    };
    return desktop;
}

bool desktopHasHandler(const QUrl& url, const DesktopHandlers& desktop) {
    if (!desktop.openerFound) return false;
    if (desktop.fallbackBrowserFound) return true;
    if (!desktop.browserVariable.isEmpty()) return true;
    const bool web =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!desktop.defaultFor) return false;
    const QString mimeType =
        web ? QStringLiteral("x-scheme-handler/") + url.scheme()
            : QMimeDatabase()
                  .mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension)
                  .name();
    return !desktop.defaultFor(mimeType).isEmpty();
}

}  // namespace orvalia::ui
