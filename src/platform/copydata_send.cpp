// Sending: the sender's loop, which writes the frame and waits for the reply while it serves the
// sender's own endpoint (nested delivery), and the probe for a title's endpoint.
#include "platform/copydata.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace duz::wmcd {
namespace {

namespace fs = std::filesystem;

// Sends in progress on this thread, each waiting inside the handler of the one before.
thread_local int thread_depth = 0;

// Counts one send for its scope, so each later return path of send_message lowers the count again.
struct DepthGuard {
  DepthGuard() { ++thread_depth; }
  ~DepthGuard() { --thread_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Owns a descriptor and closes it on destruction; a negative value means it holds none. Copying is
// disabled because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Rounds up, so 0.3 ms left becomes 1 ms: a zero from here means the deadline has passed, which
// send_message takes as a timeout.
std::chrono::milliseconds until(SteadyClock::time_point deadline, SteadyClock::time_point now) {
  if (deadline <= now) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

// The cap keeps the count within int. Waking early does no harm, as the send loop works out the
// time left again before each poll.
int poll_timeout(std::chrono::milliseconds ms) {
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms.count(), 60'000));
}

}  // namespace

int send_depth() { return thread_depth; }

SendResult Endpoint::send(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                          std::chrono::milliseconds timeout) {
  SendOptions o;
  o.timeout = timeout;
  o.dir = options_.dir;
  return send_message(target, kind, dw_data, payload, title_, o, this);
}

// Runs in three steps: checks that need no socket, connecting, then one poll loop that writes the
// request and collects the reply. With own set, both waits also watch that endpoint, so two
// programs sending to each other can both go on. The timeout covers connecting and the exchange
// together.
SendResult send_message(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                        std::string_view sender, const SendOptions& options, Endpoint* own) {
  if (payload.size() > kMaxPayload || target.size() > kMaxTitle || sender.size() > kMaxTitle) {
    return {SendStatus::invalid, 0};
  }
  if (thread_depth >= kMaxNesting) return {SendStatus::too_deep, 0};
  switch (check_runtime_dir(options.dir)) {
    case DirState::missing:
      return {SendStatus::not_found, 0};
    case DirState::unfit:
      return {SendStatus::failed, 0};
    case DirState::fit:
      break;
  }
  sockaddr_un addr{};
  if (!fill_address(socket_path(options.dir, target), addr)) return {SendStatus::not_found, 0};
  DepthGuard depth;

  SteadyClock::time_point deadline = SteadyClock::now() + options.timeout;
  // Serves the sender's own endpoint; the time it takes is not charged to this send.
  auto serve_own = [&] {
    const auto started = SteadyClock::now();
    own->serve();
    // Serving for 2 s moves the deadline 2 s later, so a slow handler does not make this send time
    // out.
    deadline += SteadyClock::now() - started;
  };

  Fd conn(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (conn.get() < 0) return {SendStatus::failed, 0};
  for (;;) {
    if (::connect(conn.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    // No socket file, or one that nobody listens on, both mean the title has no endpoint.
    if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) return {SendStatus::not_found, 0};
    if (errno != EAGAIN) return {SendStatus::failed, 0};
    // The receiver's queue of connections is full: wait a little for it, serving our own.
    if (SteadyClock::now() >= deadline) return {SendStatus::timed_out, 0};
    // poll ignores a negative descriptor, so without own this is just a 10 ms pause before the
    // next connect.
    pollfd p{own ? own->fd() : -1, POLLIN, 0};
    if (::poll(&p, 1, 10) > 0 && own) serve_own();
  }

  const std::string head = encode_request_header(kind, dw_data, target, sender, payload.size());
  std::size_t written = 0;
  const std::size_t total = head.size() + payload.size();
  bool writing = true;
  char reply[kReplySize];
  std::size_t reply_got = 0;

  for (;;) {
    // POLLOUT is asked for only while bytes remain; a writable socket would otherwise end each
    // poll at once and make the loop spin.
    pollfd fds[2] = {{conn.get(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
                     {own ? own->fd() : -1, POLLIN, 0}};
    const auto left = until(deadline, SteadyClock::now());
    if (left.count() == 0) return {SendStatus::timed_out, 0};
    const int n = ::poll(fds, 2, poll_timeout(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {SendStatus::failed, 0};
    }
    if (writing && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      while (written < total) {
        // The head and the payload are treated as one run of bytes: with a head of 30 and 35
        // written, the next byte is payload[5].
        const char* from = written < head.size() ? head.data() + written : payload.data() + (written - head.size());
        const std::size_t len = written < head.size() ? head.size() - written : total - written;
        const ssize_t w = ::send(conn.get(), from, len, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (w <= 0) {
          // The receiver stopped reading (it refused the frame early): its reply may be queued.
          writing = false;
          break;
        }
        written += static_cast<std::size_t>(w);
      }
      if (written == total) writing = false;
    }
    // A hang-up is read too, because a reply sent before the receiver closed may still be queued.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      for (;;) {
        const ssize_t r = ::recv(conn.get(), reply + reply_got, kReplySize - reply_got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (r <= 0) return {SendStatus::peer_gone, 0};
        reply_got += static_cast<std::size_t>(r);
        if (reply_got == kReplySize) {
          const std::optional<Reply> rep = parse_reply(std::string_view(reply, kReplySize));
          if (!rep) return {SendStatus::failed, 0};
          // For a refused reply the value is the Refusal number.
          return {rep->kind == Kind::result ? SendStatus::delivered : SendStatus::refused, rep->value};
        }
      }
    }
    if (own && (fds[1].revents & POLLIN)) serve_own();
  }
}

bool window_exists(std::string_view title, const fs::path& dir) {
  if (check_runtime_dir(dir) != DirState::fit) return false;
  sockaddr_un addr{};
  if (!fill_address(socket_path(dir, title), addr)) return false;
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return false;
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
  // EAGAIN means the queue of connections is full, which takes a listening socket, so the endpoint
  // exists.
  return errno == EAGAIN;
}

}  // namespace duz::wmcd
