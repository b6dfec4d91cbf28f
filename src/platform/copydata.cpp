#include "platform/copydata.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace duz::wmcd {
namespace {

namespace fs = std::filesystem;

void put_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t get_le(const char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// Makes room in s for `more` bytes: its buffer follows what has arrived, doubling, and never
// passes `limit` (the announced size), which std::string's own growth on append or reserve may
// do. So a header alone does not make the receiver hold 16 MiB, nor a frame that stops early.
void grow_within(std::string& s, std::size_t more, std::size_t limit) {
  if (s.size() + more <= s.capacity()) return;
  std::string bigger;
  bigger.reserve(std::min(limit, std::max(s.size() + more, 2 * s.capacity())));
  bigger.append(s);
  s.swap(bigger);
}

// Sends in progress on this thread, each waiting inside the handler of the one before.
thread_local int send_depth = 0;

struct DepthGuard {
  DepthGuard() { ++send_depth; }
  ~DepthGuard() { --send_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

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

bool fill_address(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& p = path.native();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.data(), p.size());
  return true;
}

// The folder as a sender may use it: nothing when it does not exist (no endpoint can be there).
enum class DirState { fit, missing, unfit };

DirState check_dir(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return errno == ENOENT ? DirState::missing : DirState::unfit;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return DirState::unfit;
  return DirState::fit;
}

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::chrono::milliseconds until(SteadyClock::time_point deadline, SteadyClock::time_point now) {
  if (deadline <= now) return std::chrono::milliseconds{0};
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

int poll_timeout(std::chrono::milliseconds ms) {
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms.count(), 60'000));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

std::string encode_request_header(Kind kind, std::uint64_t dw_data, std::string_view target,
                                  std::string_view sender, std::size_t payload_size) {
  std::string out(kMagic, sizeof kMagic);
  put_u16(out, kVersion);
  put_u16(out, static_cast<std::uint16_t>(kind));
  put_u64(out, dw_data);
  put_u32(out, static_cast<std::uint32_t>(payload_size));
  put_u16(out, static_cast<std::uint16_t>(target.size()));
  put_u16(out, static_cast<std::uint16_t>(sender.size()));
  out += target;
  out += sender;
  return out;
}

std::string encode_request(const Request& r) {
  return encode_request_header(r.kind, r.dw_data, r.target, r.sender, r.payload.size()) + r.payload;
}

std::string encode_reply(Kind kind, std::int64_t value) {
  std::string out(kMagic, sizeof kMagic);
  put_u16(out, kVersion);
  put_u16(out, static_cast<std::uint16_t>(kind));
  put_u64(out, static_cast<std::uint64_t>(value));
  return out;
}

std::optional<Reply> parse_reply(std::string_view b) {
  if (b.size() != kReplySize || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (get_le(b.data() + 4, 2) != kVersion) return std::nullopt;
  const auto kind = static_cast<Kind>(get_le(b.data() + 6, 2));
  if (kind != Kind::result && kind != Kind::refused) return std::nullopt;
  return Reply{kind, static_cast<std::int64_t>(get_le(b.data() + 8, 8))};
}

void RequestParser::check_header() {
  const char* h = header_;
  auto refuse = [&](Refusal why) {
    state_ = State::refused;
    refusal_ = why;
  };
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0 || get_le(h + 4, 2) != kVersion) return refuse(Refusal::bad_frame);
  const auto kind = static_cast<Kind>(get_le(h + 6, 2));
  if (kind != Kind::copydata && kind != Kind::foreground) return refuse(Refusal::bad_frame);
  const std::uint64_t payload = get_le(h + 16, 4);
  target_len_ = static_cast<std::size_t>(get_le(h + 20, 2));
  sender_len_ = static_cast<std::size_t>(get_le(h + 22, 2));
  if (target_len_ > kMaxTitle || sender_len_ > kMaxTitle) return refuse(Refusal::bad_frame);
  if (payload > kMaxPayload) return refuse(Refusal::too_large);
  payload_len_ = static_cast<std::size_t>(payload);
  request_.kind = kind;
  request_.dw_data = get_le(h + 8, 8);
  if (target_len_ + sender_len_ + payload_len_ == 0) state_ = State::complete;
}

std::size_t RequestParser::wanted() const {
  if (state_ != State::need_more) return 0;
  if (header_got_ < kRequestHeaderSize) return kRequestHeaderSize - header_got_;
  return target_len_ + sender_len_ + payload_len_ - body_got_;
}

std::size_t RequestParser::feed(const char* data, std::size_t size) {
  std::size_t used = 0;
  while (used < size && state_ == State::need_more) {
    if (header_got_ < kRequestHeaderSize) {
      const std::size_t n = std::min(kRequestHeaderSize - header_got_, size - used);
      std::memcpy(header_ + header_got_, data + used, n);
      header_got_ += n;
      used += n;
      if (header_got_ == kRequestHeaderSize) check_header();
      continue;
    }
    // The body: target title, sender title, payload, one after the other.
    std::string* part = &request_.payload;
    std::size_t part_len = payload_len_;
    if (request_.target.size() < target_len_) {
      part = &request_.target;
      part_len = target_len_;
    } else if (request_.sender.size() < sender_len_) {
      part = &request_.sender;
      part_len = sender_len_;
    }
    const std::size_t n = std::min(part_len - part->size(), size - used);
    grow_within(*part, n, part_len);
    part->append(data + used, n);
    used += n;
    body_got_ += n;
    if (body_got_ == target_len_ + sender_len_ + payload_len_) state_ = State::complete;
  }
  return used;
}

// ---------------------------------------------------------------------------------------------
// Names and places

fs::path runtime_dir_path() {
  if (const char* d = std::getenv("WMCD_RUNTIME_DIR"); d && *d) return fs::path(d);
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return fs::path(x) / "wmcd";
  return fs::path("/tmp") / ("wmcd-" + std::to_string(::getuid()));
}

std::optional<std::string> prepare_runtime_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create " + dir.string() + ": " + std::strerror(errno);
  }
  if (check_dir(dir) != DirState::fit) {
    return dir.string() + " is not a private folder of this user (it must be a directory of mode 0700)";
  }
  return std::nullopt;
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
    name = std::string("%h") + h + ".sock";
  }
  return name;
}

fs::path socket_path(const fs::path& dir, std::string_view title) { return dir / endpoint_file_name(dir, title); }

// ---------------------------------------------------------------------------------------------
// Endpoint

struct Endpoint::Connection {
  enum class Phase { reading, dispatching, writing };
  int fd = -1;
  Phase phase = Phase::reading;
  RequestParser parser;
  std::size_t held = 0;       // the bytes its frame's header announced, counted in held_bytes_
  std::uint64_t active = 0;   // activity_ when it was accepted or last sent something
  std::string out;
  std::size_t out_done = 0;
  SteadyClock::time_point deadline;
  bool closed = false;
  bool watched = false;  // in the epoll set
  bool claimed = false;  // its frame is being handled by a serve
};

Endpoint::Endpoint(std::string title, Handler handler, EndpointOptions options)
    : title_(std::move(title)), handler_(std::move(handler)), options_(std::move(options)) {}

ClaimResult Endpoint::claim(std::string title, Handler handler, EndpointOptions options) {
  ClaimResult r;
  if (title.size() > kMaxTitle) {
    r.message = "the title is longer than " + std::to_string(kMaxTitle) + " bytes";
    return r;
  }
  if (auto bad = prepare_runtime_dir(options.dir)) {
    r.status = ClaimResult::Status::unusable_dir;
    r.message = *bad;
    return r;
  }
  std::unique_ptr<Endpoint> e(new Endpoint(std::move(title), std::move(handler), std::move(options)));
  e->socket_path_ = socket_path(e->options_.dir, e->title_);
  sockaddr_un addr{};
  if (!fill_address(e->socket_path_, addr)) {
    r.message = "the folder's name is too long for a socket: " + e->options_.dir.string();
    return r;
  }
  fs::path lock_path = e->socket_path_;
  lock_path.replace_extension(".lock");
  e->lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (e->lock_fd_ < 0) {
    r.message = "cannot open " + lock_path.string() + ": " + std::strerror(errno);
    return r;
  }
  if (::flock(e->lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      r.status = ClaimResult::Status::title_in_use;
      r.message = "another program already holds the title";
    } else {
      r.message = std::string("cannot lock ") + lock_path.string() + ": " + std::strerror(errno);
    }
    return r;
  }
  // The lock is ours, so a socket file left here belongs to a holder that is gone.
  ::unlink(e->socket_path_.c_str());
  e->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (e->listen_fd_ < 0) {
    r.message = std::string("socket: ") + std::strerror(errno);
    return r;
  }
  ::fchmod(e->listen_fd_, 0600);
  if (::bind(e->listen_fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(e->socket_path_.c_str(), 0600) != 0 || ::listen(e->listen_fd_, 64) != 0) {
    r.message = "cannot listen on " + e->socket_path_.string() + ": " + std::strerror(errno);
    return r;
  }
  e->epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  e->timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (e->epoll_fd_ < 0 || e->timer_fd_ < 0) {
    r.message = std::string("epoll: ") + std::strerror(errno);
    return r;
  }
  e->spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  for (int fd : {e->listen_fd_, e->timer_fd_}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(e->epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
  }
  r.status = ClaimResult::Status::claimed;
  r.endpoint = std::move(e);
  return r;
}

Endpoint::~Endpoint() {
  for (auto& c : connections_) ::close(c->fd);
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
  }
  if (timer_fd_ >= 0) ::close(timer_fd_);
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (spare_fd_ >= 0) ::close(spare_fd_);
  // Closing the lock frees the title; the lock file stays, so that a later claimer and a
  // concurrent one lock the same file.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::size_t Endpoint::open_connections() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                [](const auto& c) { return !c->closed; }));
}

std::size_t Endpoint::buffered_bytes() const {
  std::size_t n = 0;
  for (const auto& c : connections_) {
    if (c->closed) continue;
    const Request& r = c->parser.request();
    n += r.target.capacity() + r.sender.capacity() + r.payload.capacity();
  }
  return n;
}

void Endpoint::watch(Connection& c) {
  // While its frame is handled a connection leaves the set: a hang-up would otherwise keep the
  // descriptor readable and spin the poll of a nested send.
  if (c.phase == Connection::Phase::dispatching) {
    if (c.watched) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd, nullptr);
    c.watched = false;
    return;
  }
  epoll_event ev{};
  ev.data.fd = c.fd;
  ev.events = c.phase == Connection::Phase::reading ? EPOLLIN : EPOLLOUT;
  ::epoll_ctl(epoll_fd_, c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev);
  c.watched = true;
}

void Endpoint::close_connection(int fd) {
  for (auto& c : connections_) {
    if (c->fd == fd && !c->closed) {
      if (c->watched) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
      c->watched = false;
      ::close(fd);
      c->closed = true;
      release(*c);
    }
  }
}

void Endpoint::release(Connection& c) {
  held_bytes_ -= c.held;
  c.held = 0;
}

bool Endpoint::close_idlest() {
  // A connection whose frame is being handled stays: a serve further out holds it.
  Connection* idlest = nullptr;
  for (auto& c : connections_) {
    if (!c->closed && c->phase != Connection::Phase::dispatching && (!idlest || c->active < idlest->active)) {
      idlest = c.get();
    }
  }
  if (!idlest) return false;
  close_connection(idlest->fd);
  return true;
}

bool Endpoint::connection_waiting() const {
  pollfd p{listen_fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

bool Endpoint::drop_pending() {
  // Without a descriptor the pending connection can be neither served nor refused, and the
  // listening socket would stay readable: the spare makes room for taking it and closing it.
  if (spare_fd_ >= 0) ::close(spare_fd_);
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  spare_fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

void Endpoint::accept_all() {
  const uid_t allowed = options_.allowed_uid.value_or(::getuid());
  auto take = [this] { return ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); };
  auto out_of_fds = [](int err) { return err == EMFILE || err == ENFILE; };
  for (std::size_t taken = 0; taken < kMaxConnections / 2; ++taken) {
    int fd = take();
    int err = fd < 0 ? errno : 0;
    // accept4 wants a free descriptor before it looks for a connection: room is made only for a
    // connection that is waiting.
    if (out_of_fds(err) && connection_waiting()) {
      if (close_idlest()) {
        fd = take();
        err = fd < 0 ? errno : 0;
      }
      if (out_of_fds(err)) {
        if (drop_pending()) continue;
        return;
      }
    }
    if (fd < 0) {
      if (err == EINTR || err == ECONNABORTED) continue;
      return;
    }
    // Full: the new connection takes the place of the idlest, or is refused when every one held
    // has its frame in hand.
    const bool room = open_connections() < kMaxConnections || close_idlest();
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->deadline = options_.now() + options_.frame_deadline;
    c->active = ++activity_;
    Connection& ref = *c;
    watch(ref);
    connections_.push_back(std::move(c));
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !peer_allowed(cred.uid, allowed)) {
      refuse(ref, Refusal::forbidden);
    } else if (!room) {
      refuse(ref, Refusal::busy);
    } else {
      // A frame already sent is read now, before connections accepted after this one can push it out.
      progress(ref);
    }
  }
}

void Endpoint::refuse(Connection& c, Refusal why) {
  c.out = encode_reply(Kind::refused, static_cast<std::int64_t>(why));
  c.out_done = 0;
  c.phase = Connection::Phase::writing;
  watch(c);
  progress(c);
}

void Endpoint::progress(Connection& c) {
  if (c.closed) return;
  if (c.phase == Connection::Phase::reading) {
    char buf[65536];
    while (c.parser.state() == RequestParser::State::need_more) {
      const std::size_t want = std::min(sizeof buf, c.parser.wanted());
      const ssize_t n = ::recv(c.fd, buf, want, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Gone before the frame was whole (a window probe closes at once): nothing to answer.
        close_connection(c.fd);
        return;
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      c.active = ++activity_;
      const bool had_header = c.parser.header_read();
      c.parser.feed(buf, static_cast<std::size_t>(n));
      if (!had_header && c.parser.header_read() && c.parser.state() != RequestParser::State::refused) {
        // The body is counted as announced before any of it arrives (held_bytes_ never passes
        // kMaxHeldBytes, and a buffer never passes its announced size).
        const std::size_t body = c.parser.body_size();
        if (body > kMaxHeldBytes - held_bytes_) return refuse(c, Refusal::busy);
        held_bytes_ += body;
        c.held = body;
      }
    }
    if (c.parser.state() == RequestParser::State::refused) return refuse(c, c.parser.refusal());
    if (c.parser.request().target != title_) return refuse(c, Refusal::wrong_title);
    c.phase = Connection::Phase::dispatching;
    watch(c);
    return;
  }
  if (c.phase == Connection::Phase::writing) {
    while (c.out_done < c.out.size()) {
      const ssize_t n = ::send(c.fd, c.out.data() + c.out_done, c.out.size() - c.out_done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) break;
      c.out_done += static_cast<std::size_t>(n);
    }
    // One connection per send: after the reply (or a failed write) the connection ends.
    close_connection(c.fd);
  }
}

void Endpoint::arm_timer() {
  std::optional<SteadyClock::time_point> first;
  for (const auto& c : connections_) {
    if (!c->closed && c->phase == Connection::Phase::reading && (!first || c->deadline < *first)) first = c->deadline;
  }
  itimerspec when{};
  if (first) {
    const auto left = std::max(std::chrono::nanoseconds{1'000'000},
                               std::chrono::duration_cast<std::chrono::nanoseconds>(*first - options_.now()));
    when.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
  }
  ::timerfd_settime(timer_fd_, 0, &when, nullptr);
}

void Endpoint::serve() {
  std::uint64_t expirations = 0;
  while (::read(timer_fd_, &expirations, sizeof expirations) > 0) {
  }
  accept_all();
  const SteadyClock::time_point now = options_.now();
  // Connections may be added while this runs (by nested serves); index, do not iterate.
  for (std::size_t i = 0; i < connections_.size(); ++i) {
    Connection& c = *connections_[i];
    if (c.closed) continue;
    // Bytes that arrived while this program was busy elsewhere count: read them before judging.
    progress(c);
    if (!c.closed && c.phase == Connection::Phase::reading && c.deadline <= now) close_connection(c.fd);
  }
  // Frames are dispatched only after all reading, since a handler may send (and so serve) again.
  std::vector<Connection*> ready;
  for (auto& c : connections_) {
    if (!c->closed && c->phase == Connection::Phase::dispatching && !c->claimed) ready.push_back(c.get());
  }
  for (Connection* c : ready) c->claimed = true;
  for (Connection* c : ready) {
    const Request& rq = c->parser.request();
    const Message m{rq.kind, rq.dw_data, rq.sender, rq.payload};
    std::optional<std::int64_t> result;
    if (handler_) result = handler_(m);
    c->out = encode_reply(Kind::result, result.value_or(0));
    c->out_done = 0;
    c->parser = RequestParser();  // the payload is no longer needed
    release(*c);
    c->phase = Connection::Phase::writing;
    watch(*c);
    progress(*c);
  }
  // A connection claimed by a serve may still be pointed at by the `ready` of a serve further out:
  // only the outermost serve removes those. The others go at once, so that connections accepted
  // and closed while a handler's send waits do not pile up.
  std::erase_if(connections_, [](const auto& c) { return c->closed && (!c->claimed || send_depth == 0); });
  arm_timer();
}

SendResult Endpoint::send(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                          std::chrono::milliseconds timeout) {
  SendOptions o;
  o.timeout = timeout;
  o.dir = options_.dir;
  return send_message(target, kind, dw_data, payload, title_, o, this);
}

// ---------------------------------------------------------------------------------------------
// Sending

SendResult send_message(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                        std::string_view sender, const SendOptions& options, Endpoint* own) {
  if (payload.size() > kMaxPayload || target.size() > kMaxTitle || sender.size() > kMaxTitle) {
    return {SendStatus::invalid, 0};
  }
  if (send_depth >= kMaxNesting) return {SendStatus::too_deep, 0};
  switch (check_dir(options.dir)) {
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
    deadline += SteadyClock::now() - started;
  };

  Fd conn(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (conn.get() < 0) return {SendStatus::failed, 0};
  for (;;) {
    if (::connect(conn.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) return {SendStatus::not_found, 0};
    if (errno != EAGAIN) return {SendStatus::failed, 0};
    // The receiver's queue of connections is full: wait a little for it, serving our own.
    if (SteadyClock::now() >= deadline) return {SendStatus::timed_out, 0};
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
          return {rep->kind == Kind::result ? SendStatus::delivered : SendStatus::refused, rep->value};
        }
      }
    }
    if (own && (fds[1].revents & POLLIN)) serve_own();
  }
}

bool window_exists(std::string_view title, const fs::path& dir) {
  if (check_dir(dir) != DirState::fit) return false;
  sockaddr_un addr{};
  if (!fill_address(socket_path(dir, title), addr)) return false;
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return false;
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return true;
  return errno == EAGAIN;
}

}  // namespace duz::wmcd
