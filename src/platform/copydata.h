// The copydata transport: top-level "windows" found by their exact title and synchronous copy-data
// messages between programs of one user, over Unix-domain stream sockets.
//
// An endpoint claims a title for its lifetime (an exclusive flock beside the socket; the kernel
// frees it when the program dies). A send connects to the title's socket, writes one request frame
// and waits for the reply frame. While it waits it serves the requests queued on the sender's own
// endpoint, so a receiver's handler may send back into the waiting sender (nested delivery).
//
// Frames are little-endian. Request: "WMCD", u16 version 1, u16 kind, u64 dwData, u32 cbData,
// u16 target-title length, u16 sender-title length, the target title, the sender title, cbData
// payload bytes. Reply: "WMCD", u16 version 1, u16 kind (result or refused), i64 value.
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

namespace duz::wmcd {

inline constexpr char kMagic[4] = {'W', 'M', 'C', 'D'};
inline constexpr std::uint16_t kVersion = 1;

enum class Kind : std::uint16_t { copydata = 1, result = 2, refused = 3, foreground = 4 };

// Why a receiver refused a frame (the value of a refused reply).
// busy: the frame would pass what the receiver holds at once for frames (kMaxHeldBytes); it may
// be sent again later.
enum class Refusal : std::int64_t { too_large = 1, bad_frame = 2, wrong_title = 3, forbidden = 4, busy = 5 };

inline constexpr std::uint32_t kMaxPayload = 16u << 20;
inline constexpr std::size_t kMaxTitle = 256;
inline constexpr std::size_t kRequestHeaderSize = 24;
inline constexpr std::size_t kReplySize = 16;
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
// Frames

struct Request {
  Kind kind = Kind::copydata;
  std::uint64_t dw_data = 0;
  std::string target;
  std::string sender;
  std::string payload;
};

std::string encode_request_header(Kind kind, std::uint64_t dw_data, std::string_view target,
                                  std::string_view sender, std::size_t payload_size);
std::string encode_request(const Request& r);
std::string encode_reply(Kind kind, std::int64_t value);

// Reads a request frame from bytes that arrive in pieces. The header is checked before anything is
// allocated for the body; a frame is refused as soon as its header shows it is bad.
class RequestParser {
 public:
  enum class State { need_more, complete, refused };

  // Takes bytes from data and returns how many it used; stops at the end of the frame or at a
  // refusal, so bytes after a frame are left to the caller.
  std::size_t feed(const char* data, std::size_t size);

  State state() const { return state_; }
  Refusal refusal() const { return refusal_; }
  // The complete frame; valid in state complete.
  Request& request() { return request_; }
  const Request& request() const { return request_; }
  // Bytes still wanted by the frame (at least 1 while the state is need_more).
  std::size_t wanted() const;
  // Whether the header has been read, and the size of the body (titles and payload) it announces.
  bool header_read() const { return header_got_ == kRequestHeaderSize; }
  std::size_t body_size() const { return target_len_ + sender_len_ + payload_len_; }

 private:
  void check_header();

  State state_ = State::need_more;
  Refusal refusal_ = Refusal::bad_frame;
  char header_[kRequestHeaderSize] = {};
  std::size_t header_got_ = 0;
  std::size_t target_len_ = 0;
  std::size_t sender_len_ = 0;
  std::size_t payload_len_ = 0;
  std::size_t body_got_ = 0;
  Request request_;
};

struct Reply {
  Kind kind = Kind::result;
  std::int64_t value = 0;
};

// A whole reply frame of kReplySize bytes; nothing when it is not a well-formed reply.
std::optional<Reply> parse_reply(std::string_view bytes);

// ---------------------------------------------------------------------------------------------
// Names and places

// The folder of every endpoint: $WMCD_RUNTIME_DIR, else $XDG_RUNTIME_DIR/wmcd, else /tmp/wmcd-<uid>.
std::filesystem::path runtime_dir_path();

// Creates the folder (mode 0700) when missing and checks that it is a real directory of this user
// with no permission for group or others. An error text when it is not fit.
std::optional<std::string> prepare_runtime_dir(const std::filesystem::path& dir);

// The socket's file name for a title: its UTF-8 bytes percent-encoded except [A-Za-z0-9._-],
// plus ".sock"; a name made from a hash of the title when the whole path would not fit a socket
// address.
std::string endpoint_file_name(const std::filesystem::path& dir, std::string_view title);
std::filesystem::path socket_path(const std::filesystem::path& dir, std::string_view title);

// Whether a connection from a process of user `peer` may be served by a process of user `own`.
inline bool peer_allowed(uid_t peer, uid_t own) { return peer == own; }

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

// Whether an endpoint holds the title (a connection probe; the receiver sees a connection that
// closes without a frame).
bool window_exists(std::string_view title, const std::filesystem::path& dir = runtime_dir_path());

}  // namespace duz::wmcd
