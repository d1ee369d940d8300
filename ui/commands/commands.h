// The window's commands that only read what the last analysis left: the report,
// printing and the help page.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

#include "dialogs.h"
#include "orvalia/report.h"

class QIODevice;
class QImage;
class QPainter;
class QPrinter;
class QWidget;

namespace orvalia::ui {

enum class CommandOutcome { Done, Cancelled, Failed };

// "Guardar": asks for a file name (starting with lastName, which is updated to the
// name chosen) and writes the report of `grid` into it atomically. An existing file
// is replaced without a question, but never `dataFile` (the file whose data are on
// show, named by its bytes; by device and inode, also through a link): that is refused with a
// message, nothing is written and lastName stays as it was. Nor is a file replaced that is not a
// regular file (a FIFO, a device) or has no write permission in its mode, even for root; root
// replacing another user's file gives the new one that owner and group.
CommandOutcome saveReport(Dialogs& dialogs, QWidget* parent, const GridTexts& grid,
                          char decimalSeparator, QString& lastName,
                          const QByteArray& dataFile = QByteArray());

// "Imprimir": the print dialog on `printer`, then `windowImage` once per copy
// chosen, each copy a page of one job, scaled to fit with its proportions kept.
// The printer is left in landscape for the next showing.
CommandOutcome printWindow(Dialogs& dialogs, QWidget* parent, QPrinter& printer,
                           const QImage& windowImage);

// Where an export goes: a name ending in .png, .svg or .pdf (in any case) is written
// in that format, whatever filter it was chosen with; any other name gets the
// suffix of the chosen filter's format.
ChartFileChoice chartExportTarget(const ChartFileChoice& chosen);

// A picture to export: its size in pixels, the device pixels to a pixel of a PNG,
// and what draws it on a painter whose units are those pixels, for an image or a
// vector device alike.
struct ChartPicture {
    QSize size;
    qreal pixelRatio = 1;
    std::function<void(QPainter&)> paint;
};

// Writes the file at `path` atomically: `write` fills a temporary file beside it,
// which replaces `path` only when `write` returned true and every byte is on disk.
// A file already there is refused, before anything is written, when it is not a
// regular file, has no write permission in its mode (root included) or is `keep`
// (by device and inode, links followed): the rules of orvalia::checkSaveTarget. The
// new file keeps the owner and group of the one it replaces where this user may give
// them (orvalia::keepOwnership); root failing to is a failure. A failure is shown in a
// message, `failure` (which names the file) followed by the reason, and leaves
// nothing behind and an older file untouched.
CommandOutcome writeFileAtomically(Dialogs& dialogs, QWidget* parent, const QString& path,
                                   const QString& failure,
                                   const std::function<bool(QIODevice&)>& write,
                                   const QByteArray& keep = QByteArray());

// "Exportar gráfico…": asks for a file (starting with lastName, which is updated to
// the name chosen) and writes the picture into it: a PNG image, or an SVG drawing
// or a one-page PDF whose texts and lines stay vectors. The file is written
// atomically: a failure, shown in a message, leaves nothing behind and an older
// file untouched.
CommandOutcome exportChart(Dialogs& dialogs, QWidget* parent, const ChartPicture& picture,
                           QString& lastName, const QByteArray& dataFile = QByteArray());

// The help page's address: the setting helpPageAddress (organisation and application
// "Orvalia") or, when it is not set, the page that ships with the program.
QUrl helpPageAddress();
QUrl defaultHelpPageAddress();

// The folder that holds the program's data (the help page among them), given the
// folder of the program: that folder itself when the page lies beside the program
// (build tree), otherwise <prefix>/share/orvalia.
QString programDataFolder(const QString& programFolder);

// What tells whether the desktop can open an address: the opener Qt starts
// (xdg-open), the browser of the BROWSER variable, the default application of a
// MIME type ("firefox-esr.desktop"; empty when there is none), and whether a browser
// that the opener falls back on is installed.
struct DesktopHandlers {
    bool openerFound = false;
    QString browserVariable;
    std::function<QString(const QString& mimeType)> defaultFor;
    bool fallbackBrowserFound = false;
};

// This system's: xdg-open and the browsers looked up in PATH, BROWSER from the
// environment, the defaults from xdg-mime.
DesktopHandlers systemDesktopHandlers();

// Whether `desktop` has a program for `url`: with the opener there, the BROWSER
// variable, the default for x-scheme-handler/<scheme> (a web address) or for the
// local file's MIME type (text/html), or a fallback browser.
bool desktopHasHandler(const QUrl& url, const DesktopHandlers& desktop);

// "Ayuda": opens the address with the desktop's URL handler; only http, https and
// file addresses are accepted. Returns at once. Where the desktop has no program for
// it (no browser configured), the page is shown in the program's own viewer: a local
// address as it is, a web address as the page that ships with the program.
CommandOutcome openHelpPage(Dialogs& dialogs, QWidget* parent);

}  // namespace orvalia::ui
