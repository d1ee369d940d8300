// File names as the system keeps them: bytes, which need not be valid UTF-8 (a name
// written under a Latin-1 locale, "ca\xF1o.txt"). Qt's QString names replace such
// bytes with U+FFFD, so a name that went through one no longer opens; these helpers
// carry the bytes, or find them again, and say what kind of file a name stands for.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QUrl;

namespace orvalia::ui {

// The bytes of a file name given as text (from a file dialog, say). A name whose
// text lost bytes that were not UTF-8 is found again in its folder: the one entry
// whose name reads as that text. Where none or several do, the plain encoding of
// the text is returned (and will not open).
QByteArray localFileName(const QString& path);

// The bytes of a local file's URL (a drop from a file manager), taken from its
// percent-encoded path, so that no byte is lost. Empty for any other URL.
QByteArray localFileName(const QUrl& url);

// The absolute form of a file name, resolved against the working folder, "." and
// ".." segments removed, bytes kept.
QByteArray absoluteLocalFileName(const QByteArray& path);

// How a name is shown: its bytes read as the locale's text.
QString shownFileName(const QByteArray& path);

// What kind of file a name stands for (links followed), in words that complete
// "es …": nullopt for a regular file, a folder or a name that does not exist,
// otherwise "una tubería (FIFO)", "un dispositivo" or "un socket".
std::optional<QString> specialFileKind(const QByteArray& path);

}  // namespace orvalia::ui
