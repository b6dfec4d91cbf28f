/*
 * Decides where a title's endpoint lives and who holds it. A title goes through endpoint_file_name
 * and socket_path to a path, which fill_address turns into a socket address and lock_title into a
 * lock file beside it. The folder is to be checked before its paths are used: prepare_runtime_dir
 * creates and checks it, check_runtime_dir only checks.
 */
#include "platform/copydata_runtime.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace duz::wmcd {
namespace {

namespace fs = std::filesystem;

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

fs::path runtime_dir_path() {
  if (const char* d = std::getenv("WMCD_RUNTIME_DIR"); d && *d) return fs::path(d);
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return fs::path(x) / "wmcd";
  return fs::path("/tmp") / ("wmcd-" + std::to_string(::getuid()));
}

std::optional<std::string> prepare_runtime_dir(const fs::path& dir) {
  // An existing folder is no error here, since the check below judges new and old ones alike.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create " + dir.string() + ": " + std::strerror(errno);
  }
  if (check_runtime_dir(dir) != DirState::fit) {
    return dir.string() + " is not a private folder of this user (it must be a directory of mode 0700)";
  }
  return std::nullopt;
}

DirState check_runtime_dir(const fs::path& dir) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place is unfit even when it
  // leads to a good directory. Mode 0750 leaves 050 under the mask below and is unfit; 0700 leaves
  // 0.
  if (::lstat(dir.c_str(), &st) != 0) return errno == ENOENT ? DirState::missing : DirState::unfit;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return DirState::unfit;
  return DirState::fit;
}

std::string endpoint_file_name(const fs::path& dir, std::string_view title) {
  static const char hex[] = "0123456789ABCDEF";
  std::string name;
  for (char ch : title) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      name += ch;
    } else {
      name += '%';
      name += hex[c >> 4];
      name += hex[c & 15];
    }
  }
  name += ".sock";
  sockaddr_un probe{};
  if ((dir / name).native().size() >= sizeof probe.sun_path) {
    char h[17];
    const std::uint64_t v = fnv1a(title);
    for (int i = 0; i < 16; ++i) h[i] = hex[(v >> (60 - 4 * i)) & 15];
    h[16] = '\0';
    // Percent encoding writes only 0-9 and A-F after '%', so no encoded title can begin with %h
    // and clash with a hashed name.
    name = std::string("%h") + h + ".sock";
  }
  return name;
}

fs::path socket_path(const fs::path& dir, std::string_view title) { return dir / endpoint_file_name(dir, title); }

bool fill_address(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& p = path.native();
  // An equal length is refused too, which keeps one zero byte from the memset as the terminator.
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.data(), p.size());
  return true;
}

TitleLock lock_title(const fs::path& socket) {
  TitleLock lock;
  fs::path lock_path = socket;
  lock_path.replace_extension(".lock");
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.message = "cannot open " + lock_path.string() + ": " + std::strerror(errno);
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      lock.status = TitleLock::Status::in_use;
      lock.message = "another program already holds the title";
    } else {
      lock.message = std::string("cannot lock ") + lock_path.string() + ": " + std::strerror(errno);
    }
    ::close(fd);
    return lock;
  }
  lock.status = TitleLock::Status::locked;
  // The descriptor now belongs to the caller and must stay open as long as the title is held.
  lock.fd = fd;
  return lock;
}

}  // namespace duz::wmcd
