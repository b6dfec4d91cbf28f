// The copydata transport: frames, the runtime folder, claiming titles, synchronous sends with
// nested delivery, and the refusal of bad input while the endpoint keeps serving.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/copydata.h"
#include "wmcd_fixture.h"

using namespace duz;
using namespace duz::wmcd;
using namespace duz::test;
using namespace std::chrono_literals;

namespace {

std::string header_with(std::uint16_t version, std::uint16_t kind, std::uint32_t cb, std::uint16_t tl,
                        std::uint16_t sl, const char* magic = "WMCD") {
  std::string h = encode_request_header(Kind::copydata, 1, "", "", 0);
  std::memcpy(h.data(), magic, 4);
  h[4] = static_cast<char>(version);
  h[5] = 0;
  h[6] = static_cast<char>(kind);
  h[7] = 0;
  for (int i = 0; i < 4; ++i) h[16 + static_cast<std::size_t>(i)] = static_cast<char>((cb >> (8 * i)) & 0xFF);
  h[20] = static_cast<char>(tl & 0xFF);
  h[21] = static_cast<char>(tl >> 8);
  h[22] = static_cast<char>(sl & 0xFF);
  h[23] = static_cast<char>(sl >> 8);
  return h;
}

// A raw client of an endpoint socket, for frames no sender of ours would write.
class RawClient {
 public:
  RawClient(const std::filesystem::path& dir, std::string_view title) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string p = socket_path(dir, title).native();
    std::memcpy(a.sun_path, p.data(), p.size());
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void write(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  // What the endpoint has written so far, and whether it closed the connection.
  std::string read_all(bool& closed) {
    std::string got;
    char buf[64];
    closed = false;
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      // A receiver that closes without reading everything makes the end a reset.
      closed = n == 0 || (n < 0 && errno == ECONNRESET);
      return got;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace

TEST(CopydataFrames, RoundTripAndRefusals) {
  Request r;
  r.kind = Kind::copydata;
  r.dw_data = 0x1122334455667788ull;
  r.target = "Vizudare";
  r.sender = "duzavuru";
  r.payload = std::string("jidou\r\n\0\xff", 9);
  const std::string frame = encode_request(r);
  ASSERT_EQ(frame.size(), kRequestHeaderSize + 8 + 8 + 9);
  // Byte by byte and whole give the same frame; bytes after it are left.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, frame.size()}) {
    RequestParser p;
    std::size_t used = 0;
    const std::string more = frame + "XYZ";
    while (p.state() == RequestParser::State::need_more) used += p.feed(more.data() + used, std::min(piece, more.size() - used));
    ASSERT_EQ(p.state(), RequestParser::State::complete);
    EXPECT_EQ(used, frame.size());
    EXPECT_EQ(p.request().dw_data, r.dw_data);
    EXPECT_EQ(p.request().target, r.target);
    EXPECT_EQ(p.request().sender, r.sender);
    EXPECT_EQ(p.request().payload, r.payload);
  }

  struct Bad {
    std::string bytes;
    Refusal why;
  };
  const std::vector<Bad> bad = {
      {header_with(1, 1, 0, 0, 0, "WMCX"), Refusal::bad_frame},
      {header_with(2, 1, 0, 0, 0), Refusal::bad_frame},
      {header_with(1, 2, 0, 0, 0), Refusal::bad_frame},  // a reply's kind in a request
      {header_with(1, 9, 0, 0, 0), Refusal::bad_frame},
      {header_with(1, 1, kMaxPayload + 1, 8, 8), Refusal::too_large},
      {header_with(1, 1, 0, 257, 0), Refusal::bad_frame},
      {header_with(1, 1, 0, 0, 257), Refusal::bad_frame},
  };
  for (const Bad& b : bad) {
    RequestParser p;
    EXPECT_EQ(p.feed(b.bytes.data(), b.bytes.size()), kRequestHeaderSize);
    EXPECT_EQ(p.state(), RequestParser::State::refused);
    EXPECT_EQ(p.refusal(), b.why);
  }
  // The largest payload is accepted by the header, and a truncated frame only wants more.
  RequestParser big;
  const std::string h = header_with(1, 1, kMaxPayload, 0, 0);
  big.feed(h.data(), h.size());
  EXPECT_EQ(big.state(), RequestParser::State::need_more);
  EXPECT_EQ(big.wanted(), kMaxPayload);

  EXPECT_EQ(parse_reply(encode_reply(Kind::result, -5))->value, -5);
  EXPECT_EQ(parse_reply(encode_reply(Kind::refused, 3))->kind, Kind::refused);
  EXPECT_FALSE(parse_reply(encode_reply(Kind::copydata, 0)));
  EXPECT_FALSE(parse_reply(encode_reply(Kind::result, 0).substr(1)));
}

// A frame's buffer grows with the bytes that have arrived, and never past the size its header
// announced: a header alone allocates nothing for the payload.
TEST(CopydataFrames, BufferFollowsWhatHasArrived) {
  const std::string piece(65536, 'p');
  for (const std::size_t announced : {std::size_t{100}, (std::size_t{9} << 20) + 1, std::size_t{kMaxPayload}}) {
    RequestParser p;
    const std::string h = header_with(1, 1, static_cast<std::uint32_t>(announced), 0, 0);
    p.feed(h.data(), h.size());
    EXPECT_LT(p.request().payload.capacity(), 64u) << announced;
    std::size_t got = 0, most = 0, most_ahead = 0;
    while (p.state() == RequestParser::State::need_more) {
      const std::size_t n = std::min(piece.size(), announced - got);
      p.feed(piece.data(), n);
      got += n;
      const std::size_t cap = p.request().payload.capacity();
      most = std::max(most, cap);
      // Doubling keeps the copies few; more than twice what has arrived is growth on a promise.
      if (cap > 2 * got) most_ahead = std::max(most_ahead, cap - 2 * got);
    }
    EXPECT_EQ(p.state(), RequestParser::State::complete) << announced;
    EXPECT_EQ(p.request().payload.size(), announced);
    EXPECT_LE(most, announced) << announced;
    EXPECT_EQ(most_ahead, 0u) << announced;
  }
}

TEST(CopydataPlaces, FolderAndNames) {
  RuntimeDir rt;
  EXPECT_EQ(runtime_dir_path(), rt.path());
  ASSERT_FALSE(prepare_runtime_dir(rt.path()));
  struct stat st {};
  ASSERT_EQ(::stat(rt.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Open to the group, or a symbolic link: refused.
  ::chmod(rt.path().c_str(), 0750);
  EXPECT_TRUE(prepare_runtime_dir(rt.path()));
  ::chmod(rt.path().c_str(), 0700);
  const auto link = rt.base() / "link";
  std::filesystem::create_directory_symlink(rt.path(), link);
  EXPECT_TRUE(prepare_runtime_dir(link));

  EXPECT_EQ(endpoint_file_name(rt.path(), "Vizudare"), "Vizudare.sock");
  EXPECT_EQ(endpoint_file_name(rt.path(), "a b/\xC3\xBC.x_-"), "a%20b%2F%C3%BC.x_-.sock");
  const std::string long_title(200, 'v');
  const std::string hashed = endpoint_file_name(rt.path(), long_title);
  EXPECT_LT(socket_path(rt.path(), long_title).native().size(), sizeof(sockaddr_un{}.sun_path));
  EXPECT_NE(hashed, endpoint_file_name(rt.path(), std::string(200, 'w')));
}

TEST(CopydataClaim, TitleInUseStaleSocketAndAbsentPeer) {
  RuntimeDir rt;
  EXPECT_EQ(send_message("Vizudare", Kind::copydata, 1, "x", "t").status, SendStatus::not_found);
  EXPECT_FALSE(window_exists("Vizudare"));

  // A socket file left by a holder that died: no listener behind it.
  ASSERT_FALSE(prepare_runtime_dir(rt.path()));
  {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string p = socket_path(rt.path(), "Vizudare").native();
    std::memcpy(a.sun_path, p.data(), p.size());
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ::close(s);
  }
  EXPECT_FALSE(window_exists("Vizudare"));
  EXPECT_EQ(send_message("Vizudare", Kind::copydata, 1, "x", "t").status, SendStatus::not_found);

  int calls = 0;
  ClaimResult first = Endpoint::claim("Vizudare", [&](const Message&) { return ++calls; });
  ASSERT_EQ(first.status, ClaimResult::Status::claimed) << first.message;
  EXPECT_TRUE(window_exists("Vizudare"));
  first.endpoint->serve();  // the probe's connection closes without a frame
  EXPECT_EQ(first.endpoint->open_connections(), 0u);
  EXPECT_EQ(calls, 0);

  ClaimResult second = Endpoint::claim("Vizudare", nullptr);
  EXPECT_EQ(second.status, ClaimResult::Status::title_in_use);
  EXPECT_FALSE(second.endpoint);
  first.endpoint.reset();
  EXPECT_FALSE(window_exists("Vizudare"));
  EXPECT_EQ(Endpoint::claim("Vizudare", nullptr).status, ClaimResult::Status::claimed);
}

TEST(CopydataSend, NestedDeliveryWhileTheSenderWaits) {
  RuntimeDir rt;
  std::vector<std::string> received;  // by the sender's endpoint, on this thread
  ClaimResult own = Endpoint::claim("duzavuru", [&](const Message& m) -> std::optional<std::int64_t> {
    if (m.dw_data != 1) return std::nullopt;
    received.emplace_back(m.payload);
    return 42;
  });
  ASSERT_TRUE(own.endpoint);

  std::atomic<std::int64_t> nested_result = -1;
  ServedEndpoint peer("Vizudare", [&](Endpoint& e, const Message& m) -> std::optional<std::int64_t> {
    if (std::string(m.payload) != std::string("jidou\r\n\0", 8) || m.sender != "duzavuru") return 0;
    // Answer with two documents into the waiting sender, one it ignores.
    nested_result = e.send(m.sender, Kind::copydata, 1, std::string("doc\r\n\0", 6)).value;
    e.send(m.sender, Kind::copydata, 2, "ignored");
    return 7;
  });
  ASSERT_TRUE(peer.claimed());

  const SendResult r = own.endpoint->send("Vizudare", Kind::copydata, 1, std::string("jidou\r\n\0", 8));
  EXPECT_EQ(r.status, SendStatus::delivered);
  EXPECT_EQ(r.value, 7);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::string("doc\r\n\0", 6));
  EXPECT_EQ(nested_result, 42);
}

// Two large sends crossing in opposite directions both complete, and a chain of sends inside
// handlers ends at the nesting limit instead of recursing without end.
TEST(CopydataSend, CrossingLargeSendsAndTheNestingLimit) {
  RuntimeDir rt;
  const std::string big_a(8 << 20, 'a'), big_b(8 << 20, 'b');
  std::atomic<int> got_a = 0, got_b = 0;
  std::atomic<bool> go = false;
  std::atomic<int> status_b = -1;
  {
    ServedEndpoint b("B", [&](Endpoint&, const Message& m) -> std::optional<std::int64_t> {
      if (m.payload == big_a) ++got_a;
      return 1;
    });
    ClaimResult a = Endpoint::claim("A", [&](const Message& m) -> std::optional<std::int64_t> {
      if (m.payload == big_b) ++got_b;
      return 2;
    });
    ASSERT_TRUE(a.endpoint);
    std::thread other([&] {
      ClaimResult c = Endpoint::claim("C", nullptr);
      while (!go) std::this_thread::yield();
      status_b = static_cast<int>(send_message("A", Kind::copydata, 1, big_b, "C").status);
    });
    go = true;
    const SendResult r = a.endpoint->send("B", Kind::copydata, 1, big_a);
    // A serves the crossing send to it while its own is under way, and afterwards.
    while (status_b == -1) {
      pollfd p{a.endpoint->fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) a.endpoint->serve();
    }
    other.join();
    EXPECT_EQ(r.status, SendStatus::delivered);
    EXPECT_EQ(status_b, static_cast<int>(SendStatus::delivered));
    EXPECT_EQ(got_a, 1);
    EXPECT_EQ(got_b, 1);
  }

  // ping and pong answer every message by sending to the other from inside the handler.
  std::atomic<int> hops = 0;
  std::vector<SendStatus> seen;
  ServedEndpoint ping("ping", [&](Endpoint& e, const Message&) -> std::optional<std::int64_t> {
    ++hops;
    e.send("pong", Kind::copydata, 1, "x");
    return 1;
  });
  Endpoint* self = nullptr;
  ClaimResult pong = Endpoint::claim("pong", [&](const Message&) -> std::optional<std::int64_t> {
    ++hops;
    seen.push_back(self->send("ping", Kind::copydata, 1, "x").status);
    return 1;
  });
  ASSERT_TRUE(pong.endpoint);
  self = pong.endpoint.get();
  EXPECT_EQ(self->send("ping", Kind::copydata, 1, "x").status, SendStatus::delivered);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), SendStatus::too_deep);  // the innermost returns first
  EXPECT_EQ(std::count(seen.begin(), seen.end(), SendStatus::delivered), kMaxNesting - 1);
  EXPECT_LE(hops, 2 * kMaxNesting);
}

// Bad frames are refused, a client that stops sending is dropped at its deadline, and the
// endpoint goes on serving; nothing bad reaches the handler.
TEST(CopydataServe, BadInputIsRefusedAndServingGoesOn) {
  RuntimeDir rt;
  auto now = SteadyClock::time_point{} + 1h;
  EndpointOptions o;
  o.now = [&] { return now; };
  std::vector<std::string> handled;
  ClaimResult e = Endpoint::claim(
      "duzavuru",
      [&](const Message& m) -> std::optional<std::int64_t> {
        handled.emplace_back(m.payload);
        if (m.dw_data != 1) return std::nullopt;
        return 9;
      },
      o);
  ASSERT_TRUE(e.endpoint);
  Endpoint& ep = *e.endpoint;
  auto frame = [](std::string target, std::uint64_t dw, std::string payload) {
    return encode_request({Kind::copydata, dw, std::move(target), "Vizudare", std::move(payload)});
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Reply> reply;  // nothing: no reply, the connection just ends
  };
  const std::string good = frame("duzavuru", 1, "ok");
  const std::vector<Case> cases = {
      {"bad magic", "XMCD" + good.substr(4), Reply{Kind::refused, 2}},
      {"wrong title", frame("Duzavuru", 1, "no"), Reply{Kind::refused, 3}},
      {"oversize", header_with(1, 1, kMaxPayload + 1, 8, 8), Reply{Kind::refused, 1}},
      {"dwData 2", frame("duzavuru", 2, "two"), Reply{Kind::result, 0}},
      {"good", good, Reply{Kind::result, 9}},
  };
  for (const Case& c : cases) {
    RawClient client(ep.dir(), "duzavuru");
    ASSERT_TRUE(client.connected()) << c.what;
    client.write(c.bytes);
    ep.serve();
    bool closed = false;
    const std::string got = client.read_all(closed);
    EXPECT_TRUE(closed) << c.what;
    const std::optional<Reply> r = parse_reply(got);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->kind, c.reply->kind) << c.what;
    EXPECT_EQ(r->value, c.reply->value) << c.what;
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"two", "ok"}));

  // A truncated body: the client goes away, nothing is handled.
  {
    RawClient client(ep.dir(), "duzavuru");
    client.write(good.substr(0, good.size() - 1));
    ep.serve();
    EXPECT_EQ(ep.open_connections(), 1u);
  }
  ep.serve();
  EXPECT_EQ(ep.open_connections(), 0u);

  // A silent client is dropped when its deadline passes, while a good one is served meanwhile.
  RawClient silent(ep.dir(), "duzavuru");
  silent.write("WMC");
  ep.serve();
  now += 4s;
  {
    RawClient client(ep.dir(), "duzavuru");
    client.write(good);
    ep.serve();
    bool closed = false;
    EXPECT_EQ(parse_reply(client.read_all(closed))->value, 9);
  }
  EXPECT_EQ(ep.open_connections(), 1u);
  now += 2s;
  ep.serve();
  EXPECT_EQ(ep.open_connections(), 0u);
  bool closed = false;
  EXPECT_TRUE(silent.read_all(closed).empty());
  EXPECT_TRUE(closed);
  EXPECT_EQ(handled.size(), 3u);

  // A frame that arrived whole while the endpoint was not served is still answered late.
  RawClient late(ep.dir(), "duzavuru");
  late.write(good.substr(0, 3));
  ep.serve();
  late.write(good.substr(3));
  now += 10s;
  ep.serve();
  EXPECT_EQ(parse_reply(late.read_all(closed))->value, 9);
  EXPECT_EQ(handled.size(), 4u);
}

TEST(CopydataServe, AnotherUsersConnectionIsForbidden) {
  RuntimeDir rt;
  EXPECT_TRUE(peer_allowed(1000, 1000));
  EXPECT_FALSE(peer_allowed(1001, 1000));
  EndpointOptions o;
  o.allowed_uid = ::getuid() + 1;  // as if every connection came from someone else
  int calls = 0;
  ClaimResult e = Endpoint::claim("duzavuru", [&](const Message&) { return ++calls; }, o);
  ASSERT_TRUE(e.endpoint);
  ServedEndpoint sender("Vizudare", [](Endpoint&, const Message&) { return 0; });
  std::atomic<int> status = -1;
  std::atomic<std::int64_t> value = 0;
  std::thread t([&] {
    const SendResult r = send_message("duzavuru", Kind::copydata, 1, "jidou", "Vizudare");
    value = r.value;
    status = static_cast<int>(r.status);
  });
  while (status == -1) {
    pollfd p{e.endpoint->fd(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) e.endpoint->serve();
  }
  t.join();
  EXPECT_EQ(status, static_cast<int>(SendStatus::refused));
  EXPECT_EQ(value, static_cast<std::int64_t>(Refusal::forbidden));
  EXPECT_EQ(calls, 0);
}

namespace {

// A connection that only connects (nothing is sent): nothing when the endpoint's queue of
// connections is full.
int connect_idle(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.native().size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// The limit of open files that leaves exactly `free_fds` descriptor numbers free below it.
rlim_t limit_leaving(int free_fds) {
  int seen = 0;
  for (int fd = 0;; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && seen++ == free_fds) return static_cast<rlim_t>(fd);
  }
}

// What the endpoint's process tells the test.
struct FloodReport {
  std::size_t most_held = 0;  // the most connections held after any serve
  std::size_t held = 0;       // connections held when the report was made
  bool settled = false;       // after the flood, serving ran out of work (nothing left readable)
  int handled = 0;            // frames that reached the handler
};

}  // namespace

// A same-user client opens connections and sends nothing, far more than the endpoint holds and,
// with a lowered limit of open files, more than the process can open. The endpoint, in a process
// of its own so that the limit is its alone, holds at most its cap, is left with no work it cannot
// do (accepting does not fail again and again), and still answers a sender that comes in the middle
// of the flood or afterwards, except when the limit leaves no descriptor at all, where that
// sender's connection is closed.
TEST(CopydataServe, FloodOfIdleConnectionsUnderADescriptorLimit) {
  struct Case {
    const char* what;
    int free_fds;  // descriptors left free below the limit after claiming; -1: the limit as it is
    std::size_t held;  // connections held once the flood has been served
    SendStatus sender;
  };
  const std::vector<Case> cases = {
      {"no limit lowered", -1, kMaxConnections, SendStatus::delivered},
      {"10 descriptors free", 10, 10, SendStatus::delivered},
      {"no descriptor free", 0, 0, SendStatus::peer_gone},
  };
  constexpr int kFlood = 200;
  for (const Case& c : cases) {
    RuntimeDir rt;
    int report_pipe[2], command_pipe[2];
    ASSERT_EQ(::pipe(report_pipe), 0);
    ASSERT_EQ(::pipe(command_pipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(report_pipe[0]);
      ::close(command_pipe[1]);
      FloodReport report;
      EndpointOptions o;
      o.now = [] { return SteadyClock::time_point{} + 1h; };  // deadlines never pass
      ClaimResult e = Endpoint::claim(
          "duzavuru", [&](const Message&) -> std::optional<std::int64_t> { return ++report.handled, 7; }, o);
      if (!e.endpoint) ::_exit(3);
      Endpoint& ep = *e.endpoint;
      if (c.free_fds >= 0) {
        rlimit lim{};
        ::getrlimit(RLIMIT_NOFILE, &lim);
        lim.rlim_cur = limit_leaving(c.free_fds);
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(4);
      }
      auto serve = [&] {
        ep.serve();
        report.most_held = std::max(report.most_held, ep.open_connections());
      };
      if (::write(report_pipe[1], "r", 1) != 1) ::_exit(5);
      const auto give_up = SteadyClock::now() + 120s;
      bool paused = false;
      while (SteadyClock::now() < give_up) {
        pollfd p[2] = {{command_pipe[0], POLLIN, 0}, {ep.fd(), POLLIN, 0}};
        if (::poll(p, paused ? 1 : 2, 100) <= 0) continue;
        if (!paused && (p[1].revents & POLLIN)) serve();
        if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
        char command = 0;
        if (::read(command_pipe[0], &command, 1) != 1 || command == 'q') break;
        if (command == 'p') {  // no serving until the next command
          paused = true;
          if (::write(report_pipe[1], "p", 1) != 1) ::_exit(5);
          continue;
        }
        // 's': serve until nothing is left to do; a bound on the rounds, not on time.
        paused = false;
        report.settled = false;
        for (int round = 0; round < 1000 && !report.settled; ++round) {
          serve();
          pollfd q{ep.fd(), POLLIN, 0};
          report.settled = ::poll(&q, 1, 0) == 0;
        }
        report.held = ep.open_connections();
        if (::write(report_pipe[1], &report, sizeof report) != sizeof report) ::_exit(5);
      }
      if (::write(report_pipe[1], &report, sizeof report) != sizeof report) ::_exit(5);
      ::_exit(0);
    }
    ::close(report_pipe[1]);
    ::close(command_pipe[0]);
    char ready = 0;
    ASSERT_EQ(::read(report_pipe[0], &ready, 1), 1) << c.what;

    // The flood: a connection refused for a full queue is tried again, within a bound.
    const auto path = socket_path(rt.path(), "duzavuru");
    std::vector<int> flood;
    const auto give_up = SteadyClock::now() + 30s;
    while (flood.size() < kFlood && SteadyClock::now() < give_up) {
      const int fd = connect_idle(path);
      if (fd >= 0) {
        flood.push_back(fd);
      } else {
        ::poll(nullptr, 0, 5);
      }
    }
    EXPECT_EQ(flood.size(), static_cast<std::size_t>(kFlood)) << c.what;
    FloodReport after_flood;
    ASSERT_EQ(::write(command_pipe[1], "s", 1), 1);
    ASSERT_EQ(::read(report_pipe[0], &after_flood, sizeof after_flood), static_cast<ssize_t>(sizeof after_flood));
    EXPECT_TRUE(after_flood.settled) << c.what;
    // Serving again with every descriptor taken and nothing waiting closes none of them.
    EXPECT_EQ(after_flood.held, c.held) << c.what;
    EXPECT_LE(after_flood.most_held, kMaxConnections) << c.what;
    if (c.free_fds >= 0) {
      EXPECT_LE(after_flood.most_held, static_cast<std::size_t>(c.free_fds)) << c.what;
    }

    // During the flood: a sender that writes its frame at once, then more silent connections than
    // the endpoint can hold, all queued before it serves again.
    char paused = 0;
    ASSERT_EQ(::write(command_pipe[1], "p", 1), 1);
    ASSERT_EQ(::read(report_pipe[0], &paused, 1), 1);
    {
      RawClient during(rt.path(), "duzavuru");
      ASSERT_TRUE(during.connected()) << c.what;
      during.write(encode_request({Kind::copydata, 1, "duzavuru", "Vizudare", "jidou"}));
      for (int i = 0; i < 30; ++i) {
        const int fd = connect_idle(path);
        if (fd >= 0) flood.push_back(fd);
      }
      FloodReport served;
      ASSERT_EQ(::write(command_pipe[1], "s", 1), 1);
      ASSERT_EQ(::read(report_pipe[0], &served, sizeof served), static_cast<ssize_t>(sizeof served));
      EXPECT_TRUE(served.settled) << c.what;
      bool closed = false;
      const std::optional<Reply> reply = parse_reply(during.read_all(closed));
      EXPECT_TRUE(closed) << c.what;
      if (c.sender == SendStatus::delivered) {
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->value, 7) << c.what;
      } else {
        EXPECT_FALSE(reply) << c.what;
      }
    }

    // After it: the flood's connections stay open while the sender comes.
    SendOptions so;
    so.timeout = 20s;
    const SendResult r = send_message("duzavuru", Kind::copydata, 1, "jidou", "Vizudare", so);
    EXPECT_EQ(r.status, c.sender) << c.what;
    if (c.sender == SendStatus::delivered) {
      EXPECT_EQ(r.value, 7) << c.what;
    }

    ASSERT_EQ(::write(command_pipe[1], "q", 1), 1);
    FloodReport last;
    ASSERT_EQ(::read(report_pipe[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    EXPECT_EQ(last.handled, c.sender == SendStatus::delivered ? 2 : 0) << c.what;
    EXPECT_LE(last.most_held, kMaxConnections) << c.what;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << " status " << status;
    for (int fd : flood) ::close(fd);
    ::close(report_pipe[0]);
    ::close(command_pipe[1]);
  }
}

// Connections that announce the largest frames, send all but its last byte and stall: the
// endpoint holds no more of them than kMaxHeldBytes allows and refuses the others as busy, while a
// small frame is still answered; when they go, a large frame is taken again.
TEST(CopydataServe, StalledLargeFramesStayWithinTheByteCap) {
  RuntimeDir rt;
  EndpointOptions o;
  o.now = [] { return SteadyClock::time_point{} + 1h; };  // deadlines never pass
  std::vector<std::size_t> handled;
  ClaimResult e = Endpoint::claim(
      "duzavuru", [&](const Message& m) -> std::optional<std::int64_t> { return handled.push_back(m.payload.size()), 9; },
      o);
  ASSERT_TRUE(e.endpoint);
  Endpoint& ep = *e.endpoint;
  const std::string payload(kMaxPayload - 1, 'x');
  const std::string head = encode_request_header(Kind::copydata, 1, "duzavuru", "Vizudare", payload.size());
  const std::size_t body = head.size() - kRequestHeaderSize + payload.size();

  struct Sender {
    std::unique_ptr<RawClient> client;
    std::size_t sent = 0;
    bool cut = false;  // the endpoint closed the connection
  };
  std::size_t most_buffered = 0;
  // Sends the frame up to `stop` bytes on every sender, serving between the pieces.
  auto pump = [&](std::vector<Sender>& senders, std::size_t stop) {
    const auto give_up = SteadyClock::now() + 120s;
    for (bool busy = true; busy && SteadyClock::now() < give_up;) {
      busy = false;
      for (Sender& s : senders) {
        if (s.cut || s.sent == stop) continue;
        busy = true;
        const std::size_t len = std::min<std::size_t>(stop - s.sent, 1 << 18);
        const char* from = s.sent < head.size() ? head.data() + s.sent : payload.data() + (s.sent - head.size());
        const std::size_t part = s.sent < head.size() ? std::min(len, head.size() - s.sent) : len;
        const ssize_t n = ::send(s.client->fd(), from, part, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) s.sent += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) s.cut = true;
      }
      ep.serve();
      most_buffered = std::max(most_buffered, ep.buffered_bytes());
    }
  };

  std::vector<Sender> stalled(8);
  for (Sender& s : stalled) {
    s.client = std::make_unique<RawClient>(ep.dir(), "duzavuru");
    ASSERT_TRUE(s.client->connected());
  }
  pump(stalled, head.size() + payload.size() - 1);
  ep.serve();
  EXPECT_LE(most_buffered, kMaxHeldBytes);
  std::size_t held = 0, refused = 0;
  for (Sender& s : stalled) {
    bool closed = false;
    const std::string got = s.client->read_all(closed);
    if (!closed && got.empty()) {
      ++held;
      continue;
    }
    const std::optional<Reply> r = parse_reply(got);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Kind::refused);
    EXPECT_EQ(r->value, static_cast<std::int64_t>(Refusal::busy));
    ++refused;
  }
  EXPECT_GE(held, 1u);
  EXPECT_GE(refused, 1u);
  EXPECT_LE(held * body, kMaxHeldBytes);
  EXPECT_EQ(ep.open_connections(), held);
  EXPECT_TRUE(handled.empty());

  {
    RawClient small(ep.dir(), "duzavuru");
    small.write(encode_request({Kind::copydata, 1, "duzavuru", "Vizudare", "ok"}));
    ep.serve();
    bool closed = false;
    const std::optional<Reply> r = parse_reply(small.read_all(closed));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, Kind::result);
    EXPECT_EQ(r->value, 9);
  }

  stalled.clear();
  ep.serve();
  EXPECT_EQ(ep.open_connections(), 0u);
  EXPECT_EQ(ep.buffered_bytes(), 0u);
  std::vector<Sender> whole(1);
  whole[0].client = std::make_unique<RawClient>(ep.dir(), "duzavuru");
  pump(whole, head.size() + payload.size());
  ep.serve();
  EXPECT_EQ(handled, (std::vector<std::size_t>{2, payload.size()}));
}
