// Receiving: an endpoint's claim of its title, and serve(), which accepts connections within the
// caps, reads each frame against its deadline, refuses bad ones and answers the rest with the
// handler's result.
#include "platform/copydata.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace duz::wmcd {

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
  TitleLock lock = lock_title(e->socket_path_);
  if (lock.status != TitleLock::Status::locked) {
    if (lock.status == TitleLock::Status::in_use) r.status = ClaimResult::Status::title_in_use;
    r.message = std::move(lock.message);
    return r;
  }
  e->lock_fd_ = lock.fd;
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
  // Closing the lock frees the title (its file stays: see TitleLock).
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
  std::erase_if(connections_, [](const auto& c) { return c->closed && (!c->claimed || send_depth() == 0); });
  arm_timer();
}

}  // namespace duz::wmcd
