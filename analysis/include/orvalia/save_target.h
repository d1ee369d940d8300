// Whether a save may put a new file in place of what a name stands for, and what the
// new file keeps of the one it replaces. A save writes a temporary file beside the
// target and renames it over the name; the rename asks only the folder's permission,
// so what the existing file itself allows is decided here, once, for every program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvalia {

enum class SaveRefusalReason {
    Folder,      // the name is a folder's
    NotRegular,  // a named pipe, a device or a socket, which a rename would swap for a file
    DataFile,    // one of the files whose data are in use
    ReadOnly,    // no write permission
    NoFolder,    // a new file whose folder does not exist or is not a folder
};

struct SaveRefusal {
    SaveRefusalReason reason;
    int error = 0;        // the errno behind a ReadOnly or NoFolder refusal (EACCES, ENOENT, ...)
    std::string message;  // Spanish, in lower case, completes "no se pudo guardar: "
};

// Why the file that `path` stands for (symbolic links followed) must not be replaced,
// or nullopt when it may be or there is none. A new name in a folder that does not
// exist, or under something that is not a folder, is refused as NoFolder ("la carpeta
// «/no/existe» no existe."). For an existing file, in this order: a folder; anything but a
// regular file; one of `protectedFiles` (the same device and inode, so that a hard or
// symbolic link to a data file is caught too; empty names are ignored); a file that
// this process may not write. Root may write any file whatever its mode, so a file
// without any write bit is read-only for root too.
std::optional<SaveRefusal> checkSaveTarget(const std::string& path,
                                           const std::vector<std::string>& protectedFiles);

// Whether two names stand for one existing file: the same device and inode, links
// followed.
bool isSameFile(const std::string& a, const std::string& b);

// Gives the new file open at `fd` the owner and group of the regular file that `path`
// stands for, which it is about to replace. Only root may give a file away; for anyone
// else the new file stays theirs, in the old file's group where they belong to it.
// Returns the errno when root could not set them (a file system without owners, a
// root mapped to nobody), nullopt when they were set or were not root's to set.
std::optional<int> keepOwnership(int fd, const std::string& path);

// Spanish description of an errno value, in lower case, ending with a full stop.
std::string describeErrno(int error);

}  // namespace orvalia
