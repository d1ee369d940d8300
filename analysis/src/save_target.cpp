#include "orvalia/save_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvalia {

namespace {

// Whether this process may write the existing file. The system is asked first: it
// knows the user's groups, the file's access lists and read-only file systems. Root
// is granted writing whatever the mode says, so for root the mode bits decide too.
// 0 when it may, else the errno.
int writeDenied(const std::string& path, const struct stat& existing) {
    if ((existing.st_mode & 0222) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

SaveRefusal refusal(SaveRefusalReason reason, std::string message, int error = 0) {
    return SaveRefusal{reason, error, std::move(message)};
}

// The folder a new file would go in, by the name alone: "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file's folder that is missing or not a folder; nullopt when it is there, or
// when asking failed otherwise (the save itself then says why).
std::optional<SaveRefusal> missingFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) return std::nullopt;
        return refusal(SaveRefusalReason::NoFolder, "la carpeta «" + folder + "» no existe.",
                       error);
    }
    if (!S_ISDIR(info.st_mode))
        return refusal(SaveRefusalReason::NoFolder, "«" + folder + "» no es una carpeta.", ENOTDIR);
    return std::nullopt;
}

}  // namespace

std::optional<SaveRefusal> checkSaveTarget(const std::string& path,
                                           const std::vector<std::string>& protectedFiles) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) return missingFolder(path);  // a new file
    if (S_ISDIR(existing.st_mode))
        return refusal(SaveRefusalReason::Folder, "el destino es una carpeta y no se reemplaza.");
    if (!S_ISREG(existing.st_mode))
        return refusal(SaveRefusalReason::NotRegular,
                       "el destino no es un archivo regular (es una tubería con nombre, un "
                       "dispositivo o un socket) y no se reemplaza.");
    for (const std::string& data : protectedFiles)
        if (isSameFile(path, data))
            return refusal(SaveRefusalReason::DataFile,
                           "es el archivo de datos que se analiza, y no se reemplaza.");
    if (const int denied = writeDenied(path, existing))
        return refusal(SaveRefusalReason::ReadOnly,
                       "el archivo existente no admite escritura: " + describeErrno(denied),
                       denied);
    return std::nullopt;
}

bool isSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<int> keepOwnership(int fd, const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return std::nullopt;
    struct stat written {};
    if (::fstat(fd, &written) != 0) return errno;
    if (written.st_uid == target.st_uid && written.st_gid == target.st_gid) return std::nullopt;
    if (::fchown(fd, target.st_uid, target.st_gid) == 0) return std::nullopt;
    if (::geteuid() == 0) return errno;
    // Not this user's to give away: the file stays theirs, in the old file's group
    // where they belong to it, else in their own.
    [[maybe_unused]] const int kept = ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
    return std::nullopt;
}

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

}  // namespace orvalia
