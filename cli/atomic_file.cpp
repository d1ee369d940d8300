#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "orvalia/save_target.h"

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
    return std::string(what) + orvalia::describeErrno(error);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string& target, std::string_view bytes,
                                               const std::vector<std::string>& protectedFiles) {
    namespace fs = std::filesystem;
    if (fs::path(target).filename().empty()) return "falta el nombre del archivo.";

    // What is there already is asked about before anything is written: the rename
    // asks only the folder's permission, not the file's to be replaced.
    if (auto refused = checkSaveTarget(target, protectedFiles)) return refused->message;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const fs::path targetPath = followLinks(target);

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
    // replaces. The owner is set first: a change of owner clears the set-id bits.
    if (const std::optional<int> error = keepOwnership(temporary.fd(), targetPath))
        return failure("no se pudieron fijar el propietario y el grupo: ", *error);
    const bool replacesFile = exists && S_ISREG(existing.st_mode);
    if (::fchmod(temporary.fd(), replacesFile ? existing.st_mode & 07777 : modeForNewFile()) != 0)
        return failure("no se pudieron fijar los permisos: ", errno);
    if (::fsync(temporary.fd()) != 0) return failure("no se pudo escribir: ", errno);
    if (!temporary.close()) return failure("no se pudo escribir: ", errno);
    // Asked again just before the rename, so that what took the name meanwhile is kept.
    if (auto refused = checkSaveTarget(targetPath, protectedFiles)) return refused->message;
    if (::rename(temporary.path().c_str(), targetPath.c_str()) != 0)
        return failure("no se pudo reemplazar el archivo: ", errno);
    temporary.markRenamed();
    return std::nullopt;
}

}  // namespace orvalia::cli
