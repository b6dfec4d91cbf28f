#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/sjis.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

// The live temporaries, for the signal handler: a fixed table that the handler reads without
// taking a lock or allocating. A temporary whose path does not fit, or that finds the table full,
// is only removed by its owner (or, once its process is gone, by the next writer of its file).
// Room for the batch tool's many-temple run at its most workers: each writing a temple's files
// (four at once) with a few temples' databases made ahead.
constexpr int kSlots = 1024;
constexpr int kFree = 0, kFilling = 1, kLive = 2;
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

int register_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
      g_slots[i].state.store(kLive);
      return i;
    }
  }
  return -1;
}

void unregister_temporary(int slot) {
  if (slot >= 0) g_slots[slot].state.store(kFree);
}

// Placings of a pair under way: a stopping signal that comes meanwhile is kept in g_pending and
// acted on when the last one ends, since removing the temporaries half way would leave one old
// and one new file (after an exchange the temporary name holds the old file).
std::atomic<int> g_placing{0};
std::atomic<int> g_pending{0};
std::atomic<bool> g_stopping{false};
// A stopping signal came: set by the handler before it looks at g_placing, and read by a waiter
// after it has counted itself, so that one of the two always sees the other (see SignalsWait).
std::atomic<bool> g_signalled{false};
// The lines said on stopping, made when the handlers are installed.
char g_term_line[128], g_int_line[128];
std::size_t g_term_len = 0, g_int_len = 0;

// Removes the live temporaries and ends the program; async-signal-safe.
[[noreturn]] void stop(int sig) {
  if (g_stopping.exchange(true)) {
    for (;;) ::pause();  // another thread is ending the program
  }
  for (Slot& s : g_slots) {
    if (s.state.load() == kLive) ::unlink(s.path);
  }
  if (sig == SIGINT) (void)!::write(STDERR_FILENO, g_int_line, g_int_len);
  else (void)!::write(STDERR_FILENO, g_term_line, g_term_len);
  ::_exit(128 + sig);
}

void on_signal(int sig) {
  g_pending.store(sig);
  g_signalled.store(true);
  if (g_placing.load() > 0) return;
  stop(sig);
}

// While one lives, a stopping signal waits. One made once a signal has come (while the handler
// removes the temporaries on another thread, or waits for other waiters) does not return: the
// thread does nothing more, so that it makes no file the handler would not know of.
class SignalsWait {
 public:
  SignalsWait() {
    g_placing.fetch_add(1);
    if (g_signalled.load()) {
      leave();
      for (;;) ::pause();  // the program is ending on another thread
    }
  }
  ~SignalsWait() { leave(); }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;

 private:
  static void leave() {
    if (g_placing.fetch_sub(1) == 1) {
      if (const int sig = g_pending.load(); sig != 0) stop(sig);
    }
  }
};

std::string write_error(const fs::path& name, int err) {
  return "cannot write " + shown_name(name) + ": " + std::strerror(err);
}

// Whether `entry` is a temporary of the file named `base` or of one of its parts
// (".BASE.[partK.]PID.XXXXXX.tmp") whose process no longer runs.
bool stale_temporary(std::string_view entry, std::string_view base) {
  if (entry.size() < base.size() + 2 || entry[0] != '.' || entry.substr(1, base.size()) != base ||
      entry[base.size() + 1] != '.')
    return false;
  std::string_view rest = entry.substr(base.size() + 2);
  constexpr std::string_view kEnd = ".tmp";
  constexpr std::size_t kRandom = 6;  // mkstemps's XXXXXX
  if (!rest.ends_with(kEnd) || rest.size() < kEnd.size() + kRandom + 2) return false;
  rest.remove_suffix(kEnd.size() + kRandom);
  if (!rest.ends_with('.')) return false;
  rest.remove_suffix(1);
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (rest.starts_with("part")) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !digits(rest.substr(4, dot - 4))) return false;
    rest.remove_prefix(dot + 1);
  }
  pid_t pid = 0;
  if (!digits(rest) || std::from_chars(rest.data(), rest.data() + rest.size(), pid).ec != std::errc() || pid <= 0)
    return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void remove_stale_temporaries(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string base = file.filename().string();
  while (const dirent* e = ::readdir(d)) {
    if (stale_temporary(e->d_name, base)) ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

// The mask of the process's new files, read once from the system's status of the process: umask()
// reads it only by setting it, and meanwhile another thread's new files and folders (a many-temple
// run's workers) would be made under the mask set. The kernels that do not show it (before Linux
// 4.7) leave only that way.
mode_t process_umask() {
  static const mode_t mask = [] {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, status) != nullptr) found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(status);
      if (found) return static_cast<mode_t>(value);
    }
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

// The exclusive lock of a folder's writers of a pair, on a file left in the folder.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) : file_(folder / ".duzavuru.lock") {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        return;
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool ok() const { return error_ == 0; }
  WriteResult failure() const { return {false, "cannot lock " + shown_name(file_) + ": " + std::strerror(error_), error_}; }

 private:
  fs::path file_;
  int fd_ = -1;
  int error_ = 0;
};

// Whether name is one of the system's names of this process's standard output (/dev/stdout,
// /dev/fd/1, /proc/self/fd/1, followed through any links to them). Such a name stands for the open
// descriptor, not for the file behind it: renaming over that file would leave the descriptor on the
// old one, and writing a second description of it from its start would overwrite what the
// descriptor writes.
bool names_standard_output(const fs::path& name) {
  static const fs::path kNames[] = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1",
                                    fs::path("/proc") / std::to_string(::getpid()) / "fd" / "1"};
  constexpr int kMaxLinks = 40;
  std::error_code ec;
  fs::path p = fs::absolute(name, ec).lexically_normal();
  for (int links = 0; !ec && links <= kMaxLinks; ++links) {
    for (const fs::path& n : kNames) {
      if (p == n) return true;
    }
    struct stat ls {};
    if (::lstat(p.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return false;
    const fs::path to = fs::read_symlink(p, ec);
    p = (to.is_absolute() ? to : p.parent_path() / to).lexically_normal();
  }
  return false;
}

}  // namespace

Target target_of(const fs::path& name) {
  Target t;
  if (name == "-" || names_standard_output(name)) {
    t.kind = Target::Kind::standard_output;
    return t;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      t.error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
      t.kind = Target::Kind::through;
      t.file = name;
    } else if (char* real = ::realpath(name.c_str(), nullptr)) {
      t.file = real;
      std::free(real);
    } else {
      t.error = errno;
    }
    return t;
  }
  if (errno != ENOENT) {
    t.error = errno;
    return t;
  }
  // No file yet: the name, or the end of the chain of symbolic links that starts at it.
  constexpr int kMaxLinks = 40;  // as the system follows them
  t.file = name;
  for (int links = 0;; ++links) {
    struct stat ls {};
    if (::lstat(t.file.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) break;
    std::error_code ec;
    const fs::path to = fs::read_symlink(t.file, ec);
    if (links == kMaxLinks || ec) {
      t.error = ec ? ec.value() : ELOOP;
      break;
    }
    t.file = to.is_absolute() ? to : t.file.parent_path() / to;
  }
  return t;
}

std::string shown_name(const fs::path& name) { return name == "-" ? "standard output" : shown(name.string()); }

TempFileBeside::TempFileBeside(const fs::path& name, int part, bool keep_open)
    : TempFileBeside(name, target_of(name), part, keep_open) {}

TempFileBeside::TempFileBeside(const fs::path& name, const Target& t, int part, bool keep_open) : name_(name) {
  if (t.error != 0) {
    fail(t.error);
    return;
  }
  if (t.kind != Target::Kind::replace) {
    error_ = "cannot write " + shown_name(name) + ": not a regular file";
    return;
  }
  final_ = t.file;
  remove_stale_temporaries(final_);
  std::string leaf = "." + final_.filename().string();
  if (part >= 0) leaf += ".part" + std::to_string(part);
  leaf += "." + std::to_string(::getpid()) + ".XXXXXX.tmp";
  std::string tmpl = (final_.parent_path() / leaf).string();
  int fd = -1, err = 0;
  {
    // A stopping signal between making the file and registering it would leave it behind (other
    // threads make temporaries while its handler runs).
    const SignalsWait wait;
    fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd >= 0) slot_ = register_temporary(tmpl);
    else err = errno;
  }
  if (fd < 0) {
    fail(err);
    return;
  }
  temp_ = tmpl;
  ::fchmod(fd, 0666 & ~process_umask());
  if (keep_open) fd_ = fd;
  else ::close(fd);
}

int TempFileBeside::take_descriptor() { return std::exchange(fd_, -1); }

TempFileBeside::~TempFileBeside() {
  if (fd_ >= 0) ::close(fd_);
  if (holds_ != Holds::nothing && !temp_.empty()) ::unlink(temp_.c_str());
  unregister_temporary(slot_);
}

void TempFileBeside::fail(int err) {
  if (!error_.empty()) return;
  error_ = write_error(name_, err);
  errno_ = err;
}

void TempFileBeside::put_in_place() {
  if (!ok()) return;
  if (::rename(temp_.c_str(), final_.c_str()) != 0) {
    fail(errno);
    return;
  }
  holds_ = Holds::nothing;
}

void TempFileBeside::swap_in() {
  if (!ok()) return;
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0) {
    holds_ = Holds::old_file;
    return;
  }
  // No file under the final name yet, or a file system that cannot exchange: a plain rename,
  // which only the first can undo.
  const int err = errno;
  if (err != ENOENT && err != EINVAL) {
    fail(err);
    return;
  }
  put_in_place();
  made_ = ok() && err == ENOENT;
}

void TempFileBeside::undo_swap() {
  if (holds_ == Holds::old_file) {
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) == 0) holds_ = Holds::new_file;
  } else if (made_) {
    if (::unlink(final_.c_str()) == 0) made_ = false;
  }
}

OutputFile::OutputFile(const fs::path& name) : name_(name), target_(target_of(name)) {
  if (target_.error != 0) {
    fail(target_.error);
    return;
  }
  switch (target_.kind) {
    case Target::Kind::replace:
      temp_.emplace(name, target_, -1, true);
      if (temp_->ok()) fd_ = temp_->take_descriptor();
      break;
    case Target::Kind::through:
      // As a shell's redirection opens it: a FIFO waits here for its reader.
      fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      break;
    case Target::Kind::standard_output: fd_ = STDOUT_FILENO; break;
  }
  if (fd_ < 0) fail(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
}

bool OutputFile::ok() const { return temp_ ? temp_->ok() : error_.empty(); }
const std::string& OutputFile::error() const { return temp_ ? temp_->error() : error_; }
WriteResult OutputFile::failure() const { return temp_ ? temp_->failure() : WriteResult{false, error_, errno_}; }

void OutputFile::fail(int err) {
  if (temp_) {
    temp_->fail(err);
  } else if (error_.empty()) {
    error_ = write_error(name_, err);
    errno_ = err;
  }
}

void OutputFile::write(std::string_view bytes) {
  while (ok() && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) fail(errno);
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

void OutputFile::finish() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO && ::close(fd_) != 0) fail(errno);
  fd_ = -1;
}

WriteResult OutputFile::commit() {
  finish();
  if (temp_) temp_->put_in_place();
  if (!ok()) return failure();
  return {};
}

WriteResult put_in_place_together(std::span<OutputFile* const> files, const fs::path& folder) {
  for (OutputFile* f : files) f->finish();
  for (OutputFile* f : files) {
    if (!f->ok()) return f->failure();
  }
  const FolderLock lock(folder);
  if (!lock.ok()) return lock.failure();
  const SignalsWait wait;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!files[k]->temp_) continue;
    TempFileBeside& t = *files[k]->temp_;
    t.swap_in();
    if (!t.ok()) {
      for (std::size_t j = k; j-- > 0;) {
        if (files[j]->temp_) files[j]->temp_->undo_swap();
      }
      return t.failure();
    }
  }
  return {};
}

WriteResult write_whole_file(const fs::path& file, std::string_view bytes) {
  OutputFile out(file);
  out.write(bytes);
  return out.commit();
}

void remove_temporaries_on_signals(std::string_view program) {
  auto line = [program](char* to, std::size_t& len, std::string_view signal) {
    const std::string text =
        std::string(program.substr(0, 64)) + ": stopped by " + std::string(signal) + ", temporary files removed\n";
    len = text.copy(to, sizeof g_term_line);
  };
  line(g_term_line, g_term_len, "SIGTERM");
  line(g_int_line, g_int_len, "SIGINT");
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGINT);
  sa.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT}) {
    struct sigaction old {};
    // A signal the program was started to ignore (a background job's SIGINT) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace duz
