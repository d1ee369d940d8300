#include "file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <memory>

namespace orvalia::ui {

namespace {

// The one entry of `folder` whose name reads as `text`, or nullopt.
std::optional<QByteArray> entryReadAs(const QByteArray& folder, const QString& text) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(
        ::opendir(folder.isEmpty() ? "." : folder.constData()), &::closedir);
    if (!dir) return std::nullopt;
    std::optional<QByteArray> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) != text) continue;
        if (found) return std::nullopt;  // two names read alike: neither is taken
        found = name;
    }
    return found;
}

}  // namespace

QByteArray localFileName(const QString& path) {
    const QByteArray plain = QFile::encodeName(path);
    if (!path.contains(QChar::ReplacementCharacter)) return plain;
    struct stat st {};
    if (::lstat(plain.constData(), &st) == 0) return plain;  // a name that holds U+FFFD

    // Component by component, each lost one found again in the folder before it.
    QByteArray resolved = path.startsWith(QLatin1Char('/')) ? QByteArray("/") : QByteArray();
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QByteArray name = QFile::encodeName(part);
        if (part.contains(QChar::ReplacementCharacter)) {
            const std::optional<QByteArray> found = entryReadAs(resolved, part);
            if (!found) return plain;
            name = *found;
        }
        if (!resolved.isEmpty() && !resolved.endsWith('/')) resolved += '/';
        resolved += name;
    }
    return resolved;
}

QByteArray localFileName(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

QByteArray absoluteLocalFileName(const QByteArray& path) {
    QByteArray absolute = path;
    if (!path.startsWith('/')) {
        QByteArray folder(4096, '\0');
        while (::getcwd(folder.data(), static_cast<std::size_t>(folder.size())) == nullptr) {
            if (folder.size() > (1 << 20)) return path;
            folder.resize(folder.size() * 2);
        }
        absolute = QByteArray(folder.constData()) + '/' + path;
    }
    // Latin-1 maps every byte to one character and back, so the cleaning keeps them.
    return QDir::cleanPath(QString::fromLatin1(absolute)).toLatin1();
}

QString shownFileName(const QByteArray& path) { return QFile::decodeName(path); }

std::optional<QString> specialFileKind(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return std::nullopt;
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("una tubería (FIFO)");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("un socket");
    return QStringLiteral("un dispositivo");
}

}  // namespace orvalia::ui
