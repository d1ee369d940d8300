// Replacing a file's whole content in one step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvalia::cli {

// Writes bytes to a temporary file in the target's folder and renames it over the
// target, so that a reader sees either the old file or the whole new one. The new
// file keeps the permissions of the file it replaces (a new one gets 0666 less the
// umask), and when root replaces it, its owner and group too. As in the window's
// save, a symbolic link is followed (the file it points to is replaced, the link
// stays) and an existing file that the user may not write is refused; for root that
// is a file without any write bit. Only a regular file is replaced: a named pipe, a
// device or a socket is refused, and a folder fails. On failure the temporary is
// removed, an existing target is left as it was, and the result is a Spanish
// description of the error.
std::optional<std::string> writeFileAtomically(const std::string& target, std::string_view bytes);

// Spanish description of an errno value, for the messages of the command line.
std::string describeErrno(int error);

}  // namespace orvalia::cli
