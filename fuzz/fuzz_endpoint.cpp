// Fuzz target for the copydata endpoint under many connections at once. The input is a script:
// its first byte may lower the limit of open files (client sockets and the endpoint's connections
// then compete for the few descriptors left); each later byte is an operation that opens a client
// connection, writes bytes of the input to one (raw, a header announcing a large frame, or a whole
// small frame), reads its reply, half-closes or closes it early, moves the endpoint's clock, or
// serves the endpoint. A frame with dwData 2 makes the handler send to the endpoint itself, so
// that serves run nested inside a handler.
//
// Checked throughout: after every serve the endpoint holds at most kMaxConnections connections
// and kMaxHeldBytes of buffers, and within a bounded number of serves it has nothing left to do
// (its descriptor is no longer readable: running out of descriptors does not make it spin); every
// reply it writes is a well-formed reply frame. After the script, with every client gone, it holds
// no connection and no buffer, and every descriptor is back.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copydata.h"

using namespace duz::wmcd;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTitle = "fuzz";
constexpr std::size_t kMaxClients = 96;  // more than the endpoint holds

SteadyClock::time_point clock_now = SteadyClock::time_point{} + 1h;
Endpoint* endpoint = nullptr;
std::filesystem::path sock;
int nested = 0;
std::string fds_at_start;
rlimit original_limit{};

void fail(const char* what) {
  ::setrlimit(RLIMIT_NOFILE, &original_limit);
  std::fprintf(stderr, "fuzz_endpoint: %s\n", what);
  std::abort();
}

// The descriptors open, by number and target. Pipes are left out: the transport opens none, and
// the sanitizers' runtime opens some of its own (to a symbolizer) at any time; so is the
// descriptor that reads the list.
std::string open_fds() {
  std::string list;
  std::error_code ec;
  const std::string self = std::filesystem::canonical("/proc/self/fd", ec).string();
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(e.path(), ignored).string();
    if (target.starts_with("pipe:") || target == self) continue;
    list += e.path().filename().string() + " " + target + "\n";
  }
  return list;
}

rlim_t limit_leaving(int free_fds) {
  int seen = 0;
  for (int fd = 0;; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && seen++ == free_fds) return static_cast<rlim_t>(fd);
  }
}

void setup() {
  ::getrlimit(RLIMIT_NOFILE, &original_limit);
  char tmpl[] = "/tmp/duz-fuzz-endpoint-XXXXXX";
  if (!::mkdtemp(tmpl)) fail("mkdtemp");
  EndpointOptions o;
  o.dir = std::filesystem::path(tmpl) / "rt";
  o.now = [] { return clock_now; };
  ClaimResult r = Endpoint::claim(
      kTitle,
      [](const Message& m) -> std::optional<std::int64_t> {
        if (m.dw_data == 2 && nested == 0) {
          ++nested;
          const SendResult s = endpoint->send(kTitle, Kind::copydata, 1, m.payload.substr(0, 32), 20s);
          --nested;
          if (s.status == SendStatus::timed_out) fail("a send to the endpoint itself timed out");
          return static_cast<std::int64_t>(s.status);
        }
        return static_cast<std::int64_t>(m.payload.size());
      },
      o);
  if (!r.endpoint) fail("claim");
  endpoint = r.endpoint.release();
  sock = socket_path(o.dir, kTitle);
  fds_at_start = open_fds();
}

void check_held() {
  if (endpoint->open_connections() > kMaxConnections) fail("more connections held than the cap");
  if (endpoint->buffered_bytes() > kMaxHeldBytes) fail("more bytes buffered than the cap");
}

// Serves until the endpoint has nothing left to do. Nothing arrives meanwhile (every client is
// on this thread), so a descriptor still readable after many serves is work that cannot be done.
void serve_until_settled() {
  for (int round = 0; round < 100; ++round) {
    endpoint->serve();
    check_held();
    pollfd p{endpoint->fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) return;
  }
  fail("the endpoint stays readable after 100 serves");
}

struct Client {
  int fd = -1;
  std::string got;  // bytes of the reply read so far
};

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    const std::string_view v(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void send_some(Client& c, std::string_view bytes) {
  if (c.fd >= 0 && !bytes.empty()) (void)::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void read_reply(Client& c) {
  if (c.fd < 0) return;
  char buf[64];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    c.got.append(buf, static_cast<std::size_t>(n));
  }
  // One reply per connection, and nothing after it.
  if (c.got.size() > kReplySize) fail("more than one reply on a connection");
  if (c.got.size() == kReplySize && !parse_reply(c.got)) fail("a malformed reply");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!endpoint) setup();
  if (size == 0) return 0;
  Script in(data, size);
  const std::uint8_t budget = in.byte();
  if (budget & 1) {
    rlimit lim = original_limit;
    lim.rlim_cur = limit_leaving((budget >> 1) % 48);
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  std::vector<Client> clients;
  auto pick = [&]() -> Client* { return clients.empty() ? nullptr : &clients[in.byte() % clients.size()]; };

  while (in.more()) {
    const std::uint8_t op = in.byte();
    switch (op % 10) {
      case 0: {  // open a connection
        if (clients.size() >= kMaxClients) break;
        Client c;
        c.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (c.fd < 0) break;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, sock.c_str(), sock.native().size());
        if (::connect(c.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
          ::close(c.fd);
          break;
        }
        clients.push_back(std::move(c));
        break;
      }
      case 1:  // raw bytes
        if (Client* c = pick()) send_some(*c, in.bytes(in.byte()));
        break;
      case 2:  // a header announcing a frame of up to 16 MiB + 1 (some of them to another title)
        if (Client* c = pick()) {
          const std::uint8_t how = in.byte();
          const std::size_t high = in.byte(), mid = in.byte(), low = in.byte();
          const std::size_t announced = (high << 16 | mid << 8 | low) + (how & 1 ? 2 : 0);  // to kMaxPayload + 1
          send_some(*c, encode_request_header(how & 2 ? Kind::foreground : Kind::copydata, how >> 6,
                                              how & 4 ? "Fuzz" : kTitle, "s", announced));
        }
        break;
      case 3:  // a whole small frame
        if (Client* c = pick()) {
          Request r;
          r.dw_data = in.byte() % 3;
          r.target = kTitle;
          r.sender = "s";
          r.payload = std::string(in.bytes(in.byte()));
          send_some(*c, encode_request(r));
        }
        break;
      case 4:  // close early
        if (Client* c = pick()) {
          ::close(c->fd);
          if (c != &clients.back()) *c = std::move(clients.back());
          clients.pop_back();
        }
        break;
      case 5:  // half-close
        if (Client* c = pick(); c && c->fd >= 0) ::shutdown(c->fd, SHUT_WR);
        break;
      case 6:
        serve_until_settled();
        break;
      case 7:  // the clock moves; past 5 s started frames are dropped
        clock_now += std::chrono::milliseconds{50 * in.byte()};
        break;
      case 8:
        if (Client* c = pick()) read_reply(*c);
        break;
      case 9:  // a run of filler bytes, up to 255 KiB
        if (Client* c = pick()) send_some(*c, std::string(std::size_t{in.byte()} << 10, static_cast<char>(op)));
        break;
    }
  }

  for (Client& c : clients) {
    read_reply(c);
    ::close(c.fd);
  }
  serve_until_settled();
  ::setrlimit(RLIMIT_NOFILE, &original_limit);
  if (endpoint->open_connections() != 0) fail("connections held after every client has gone");
  if (endpoint->buffered_bytes() != 0) fail("bytes buffered after every client has gone");
  if (const std::string now = open_fds(); now != fds_at_start) {
    std::fprintf(stderr, "open at the start:\n%s\nopen now:\n%s", fds_at_start.c_str(), now.c_str());
    fail("the descriptors open differ from those at the start");
  }
  return 0;
}
