// The copydata transport: top-level "windows" found by their exact title and synchronous copy-data
// messages between programs of one user, over Unix-domain stream sockets.
//
// An endpoint claims a title for its lifetime (an exclusive flock beside the socket; the kernel
// frees it when the program dies). A send connects to the title's socket, writes one request frame
// and waits for the reply frame. While it waits it serves the requests queued on the sender's own
// endpoint, so a receiver's handler may send back into the waiting sender (nested delivery).
//
// The frame format is in platform/copydata_frames.h; the runtime folder, the sockets' names and
// the lock that holds a title in platform/copydata_runtime.h (both included here). Receiving is
// in copydata_endpoint.cpp, sending in copydata_send.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copydata_frames.h"
#include "platform/copydata_runtime.h"

namespace duz::wmcd {

// Sends waiting inside sends: a deeper one is not started.
inline constexpr int kMaxNesting = 8;
// Connections an endpoint holds at once. A connection beyond it takes the place of the held one
// that has gone longest without sending anything (see Endpoint::serve).
inline constexpr std::size_t kMaxConnections = 64;
// Bytes an endpoint holds at once for the titles and payloads of frames not yet answered, counted
// as their headers announce them; a frame that would pass it is refused as busy.
inline constexpr std::size_t kMaxHeldBytes = std::size_t{64} << 20;

using SteadyClock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Endpoints and sends

// What a handler receives. The payload lives only during the call: a handler keeps a copy.
struct Message {
  Kind kind = Kind::copydata;
  std::uint64_t dw_data = 0;
  std::string_view sender;  // the sending endpoint's title, in place of a window handle
  std::string_view payload;
};

// The handler's result is the reply's value; nothing means default handling (result 0).
using Handler = std::function<std::optional<std::int64_t>(const Message&)>;

struct EndpointOptions {
  std::filesystem::path dir = runtime_dir_path();
  // The user whose processes may connect; the process's own by default.
  std::optional<uid_t> allowed_uid;
  // How long a started frame may take to arrive in full.
  std::chrono::milliseconds frame_deadline{5000};
  // The clock of the deadlines.
  std::function<SteadyClock::time_point()> now = [] { return SteadyClock::now(); };
};

class Endpoint;

struct ClaimResult {
  enum class Status { claimed, title_in_use, unusable_dir, failed };
  Status status = Status::failed;
  std::string message;  // what went wrong (for the user), when not claimed
  std::unique_ptr<Endpoint> endpoint;
};

enum class SendStatus {
  delivered,   // the receiver's handler ran; value is its result
  refused,     // the receiver refused the frame; value is the Refusal
  not_found,   // no endpoint holds the title: nothing was sent
  peer_gone,   // the receiver closed the connection without a reply
  timed_out,   // no reply within the time-out (time spent serving nested requests not counted)
  too_deep,    // too many sends already wait inside each other
  invalid,     // the frame is not sendable (payload or title too long)
  failed,      // a socket error
};

struct SendResult {
  SendStatus status = SendStatus::failed;
  std::int64_t value = 0;
};

struct SendOptions {
  std::chrono::milliseconds timeout{30000};
  std::filesystem::path dir = runtime_dir_path();
};

class Endpoint {
 public:
  // Claims the title in options.dir. A leftover socket of a dead holder is replaced.
  static ClaimResult claim(std::string title, Handler handler, EndpointOptions options = {});
  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  const std::string& title() const { return title_; }
  const std::filesystem::path& dir() const { return options_.dir; }

  // One descriptor to wait on: readable whenever serve() has something to do (a connection to
  // accept, bytes to read or write, a frame deadline passed).
  int fd() const { return epoll_fd_; }

  // Does all the work that is ready without blocking: accepts, reads, refuses bad frames, drops
  // connections past their deadline, then runs the handler for every complete frame and queues
  // its reply. Safe to call from inside a handler (through a nested send).
  //
  // A flood of connections cannot take the program's descriptors or wake it without end: beyond
  // kMaxConnections, and whenever accepting fails for want of descriptors, the connection that has
  // gone longest without sending anything is closed to make room; with none to close, the pending
  // connection is taken with a spare descriptor and closed. A new connection is read as soon as it
  // is accepted, so a sender that wrote its frame at once is not the one closed; and one serve
  // accepts at most half of kMaxConnections, so that under the cap a connection that sends
  // something before the next serve outlasts a burst of silent ones.
  void serve();

  // A synchronous send from this endpoint: its title travels as the sender's, and requests to it
  // are served while the reply is awaited.
  SendResult send(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds{30000});

  // Connections accepted and not yet closed (for tests of the bad-input paths).
  std::size_t open_connections() const;
  // Bytes the buffers of the frames held take (titles and payloads), for tests of kMaxHeldBytes.
  std::size_t buffered_bytes() const;

 private:
  struct Connection;
  Endpoint(std::string title, Handler handler, EndpointOptions options);

  void accept_all();
  bool close_idlest();
  bool connection_waiting() const;
  bool drop_pending();
  void progress(Connection& c);
  void refuse(Connection& c, Refusal why);
  void release(Connection& c);
  void close_connection(int fd);
  void arm_timer();
  void watch(Connection& c);

  std::string title_;
  Handler handler_;
  EndpointOptions options_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int timer_fd_ = -1;
  // An open /dev/null given up for a moment when accepting fails for want of descriptors.
  int spare_fd_ = -1;
  // Bytes announced by the frames held (at most kMaxHeldBytes).
  std::size_t held_bytes_ = 0;
  // Stamps the connections' last activity, for choosing the one that has waited longest.
  std::uint64_t activity_ = 0;
  std::filesystem::path socket_path_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// A send from a program that has no endpoint (or does not want requests served meanwhile).
SendResult send_message(std::string_view target, Kind kind, std::uint64_t dw_data, std::string_view payload,
                        std::string_view sender, const SendOptions& options = {}, Endpoint* own = nullptr);

// Sends in progress on this thread, each waiting inside the handler of the one before (one beyond
// kMaxNesting is not started).
int send_depth();

// Whether an endpoint holds the title (a connection probe; the receiver sees a connection that
// closes without a frame).
bool window_exists(std::string_view title, const std::filesystem::path& dir = runtime_dir_path());

}  // namespace duz::wmcd
