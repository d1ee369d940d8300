// Replacing a file's whole content in one step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalia::cli {

// Writes bytes to a temporary file in the target's folder and renames it over the
// target, so that a reader sees either the old file or the whole new one. The new
// file keeps the permissions of the file it replaces (a new one gets 0666 less the
// umask), and its owner and group as far as orvalia::keepOwnership gives them. As in
// the window's save, a symbolic link is followed (the file it points to is replaced,
// the link stays), and an existing target that orvalia::checkSaveTarget refuses (a
// folder, a named pipe, a device or a socket, one of `protectedFiles`, a file that
// the user may not write) is kept. On failure the temporary is removed, an existing
// target is left as it was, and the result is a Spanish description of the error.
std::optional<std::string> writeFileAtomically(const std::string& target, std::string_view bytes,
                                               const std::vector<std::string>& protectedFiles = {});

}  // namespace orvalia::cli
