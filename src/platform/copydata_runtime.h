// Where the endpoints of the copydata transport (platform/copydata.h) live: one private folder of
// the user, a socket in it for each title, and beside the socket the lock that holds the title.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace duz::wmcd {

// The folder of every endpoint: $WMCD_RUNTIME_DIR, else $XDG_RUNTIME_DIR/wmcd, else /tmp/wmcd-<uid>.
std::filesystem::path runtime_dir_path();

// Creates the folder (mode 0700) when missing and checks that it is a real directory of this user
// with no permission for group or others. An error text when it is not fit.
std::optional<std::string> prepare_runtime_dir(const std::filesystem::path& dir);

// The folder as a sender may use it: missing means no endpoint can be there.
enum class DirState { fit, missing, unfit };
DirState check_runtime_dir(const std::filesystem::path& dir);

// The socket's file name for a title: its UTF-8 bytes percent-encoded except [A-Za-z0-9._-],
// plus ".sock"; a name made from a hash of the title when the whole path would not fit a socket
// address.
std::string endpoint_file_name(const std::filesystem::path& dir, std::string_view title);
std::filesystem::path socket_path(const std::filesystem::path& dir, std::string_view title);

// The address of the socket at path; false when the path is too long for one.
bool fill_address(const std::filesystem::path& path, sockaddr_un& addr);

// The lock that holds a title: an exclusive flock, taken without waiting, on the socket's path
// with the extension ".lock". The kernel frees it when the holder dies. The file stays after
// the holder closes it, so that a later claimer and a concurrent one lock the same file.
struct TitleLock {
  enum class Status { locked, in_use, failed };
  Status status = Status::failed;
  int fd = -1;          // the locked file, when locked: closing it frees the title
  std::string message;  // what went wrong (for the user), when not locked
};
TitleLock lock_title(const std::filesystem::path& socket);

// Whether a connection from a process of user `peer` may be served by a process of user `own`.
inline bool peer_allowed(uid_t peer, uid_t own) { return peer == own; }

}  // namespace duz::wmcd
