#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace orvalia::cli {

namespace {

// Closes and removes the temporary unless told that it has been renamed.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Closes the descriptor; false (with errno set) when the close reports an error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void markRenamed() { renamed_ = true; }

private:
    int fd_;
    std::string path_;
    bool renamed_ = false;
};

mode_t modeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Whether the user may write an existing file. Root may write any file whatever its
// mode, so for root the mode bits decide: a file that no one may write (no write bit
// at all) is read-only for root too. For everyone the system is asked first: it
// knows the user's groups, the file's access lists and read-only file systems.
bool mayWrite(const std::string& target, const struct stat& existing) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    if (::geteuid() == 0 && (existing.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// What keeps the name from being replaced by a regular file: a named pipe, a device
// or a socket would be swapped for a file (as root, /dev/null for one), so only a
// regular file, or nothing, is replaced. A folder is left to rename(), which never
// replaces one with a file.
std::optional<std::string> notARegularFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::string(
        "el destino no es un archivo regular (es una tubería con nombre, un dispositivo "
        "o un socket) y no se reemplaza.");
}

// The file that a name stands for, as the window's save finds it: symbolic links are
// followed (a relative one from its own folder), up to 127 of them, so that the file
// they point to is replaced and the links stay. Deeper chains and loops leave the
// name as it is.
std::filesystem::path followLinks(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path path(name);
    for (int depth = 1; depth < 128; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return fs::path(name);
}

std::string failure(const char* what, int error) {
    return std::string(what) + describeErrno(error);
}

}  // namespace

std::string describeErrno(int error) {
    switch (error) {
        case ENOENT:
            return "no existe el archivo o la carpeta.";
        case ENOTDIR:
            return "una parte de la ruta no es una carpeta.";
        case EISDIR:
            return "la ruta es una carpeta.";
        case EACCES:
        case EPERM:
            return "permiso denegado.";
        case EROFS:
            return "el sistema de archivos es de solo lectura.";
        case ENOSPC:
            return "no queda espacio en el dispositivo.";
        case EDQUOT:
            return "se ha superado la cuota de disco.";
        case ENAMETOOLONG:
            return "el nombre del archivo es demasiado largo.";
        case EXDEV:
            return "el archivo temporal quedó en otro sistema de archivos.";
        case EIO:
            return "error de entrada/salida.";
        case EBUSY:
            return "el archivo está en uso.";
        default:
            return std::string("error del sistema ") + std::to_string(error) + " (" +
                   std::strerror(error) + ").";
    }
}

std::optional<std::string> writeFileAtomically(const std::string& target, std::string_view bytes) {
    namespace fs = std::filesystem;
    if (fs::path(target).filename().empty()) return "falta el nombre del archivo.";

    // An existing file that the user may not write is kept, not replaced by a new
    // one: the folder's permission to rename over it is not the file's to be changed.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !mayWrite(target, existing))
        return failure("el archivo existente no admite escritura: ", errno);
    const fs::path targetPath = followLinks(target);
    if (auto refused = notARegularFile(targetPath)) return refused;

    // The temporary lives in the target's own folder: rename() replaces atomically
    // only within one file system.
    const fs::path folder =
        targetPath.parent_path().empty() ? fs::path(".") : targetPath.parent_path();
    const std::string pattern =
        (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return failure("no se pudo crear el archivo temporal: ", errno);
    TemporaryFile temporary(fd, name.data());

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(temporary.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure("no se pudo escribir: ", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // The replacement keeps the owner, the group and the permissions of the file it
    // replaces: when root replaces another user's file it stays that user's. Others
    // cannot give a file away, so theirs becomes their own, as with any new file.
    // The owner is set first: a change of owner clears the set-id bits.
    const bool replacesFile = exists && S_ISREG(existing.st_mode);
    struct stat made {};
    if (::fstat(temporary.fd(), &made) != 0) return failure("no se pudo escribir: ", errno);
    if (replacesFile && ::geteuid() == 0 &&
        (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        ::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0)
        return failure("no se pudieron fijar el propietario y el grupo: ", errno);
    if (::fchmod(temporary.fd(), replacesFile ? existing.st_mode & 07777 : modeForNewFile()) != 0)
        return failure("no se pudieron fijar los permisos: ", errno);
    if (::fsync(temporary.fd()) != 0) return failure("no se pudo escribir: ", errno);
    if (!temporary.close()) return failure("no se pudo escribir: ", errno);
    // Asked again just before the rename, so that what took the name meanwhile is kept.
    if (auto refused = notARegularFile(targetPath)) return refused;
    if (::rename(temporary.path().c_str(), targetPath.c_str()) != 0)
        return failure("no se pudo reemplazar el archivo: ", errno);
    temporary.markRenamed();
    return std::nullopt;
}

}  // namespace orvalia::cli
