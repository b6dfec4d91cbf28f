// The frames of the copydata transport (platform/copydata.h): one request frame from the sender
// and one reply frame from the receiver on each connection.
//
// Frames are little-endian. Request: "WMCD", u16 version 1, u16 kind, u64 dwData, u32 cbData,
// u16 target-title length, u16 sender-title length, the target title, the sender title, cbData
// payload bytes. Reply: "WMCD", u16 version 1, u16 kind (result or refused), i64 value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duz::wmcd {

inline constexpr char kMagic[4] = {'W', 'M', 'C', 'D'};
inline constexpr std::uint16_t kVersion = 1;

enum class Kind : std::uint16_t { copydata = 1, result = 2, refused = 3, foreground = 4 };

// Why a receiver refused a frame (the value of a refused reply).
// busy: the frame would pass what the receiver holds at once for frames (kMaxHeldBytes in
// platform/copydata.h); it may be sent again later.
enum class Refusal : std::int64_t { too_large = 1, bad_frame = 2, wrong_title = 3, forbidden = 4, busy = 5 };

inline constexpr std::uint32_t kMaxPayload = 16u << 20;
inline constexpr std::size_t kMaxTitle = 256;
inline constexpr std::size_t kRequestHeaderSize = 24;
inline constexpr std::size_t kReplySize = 16;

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

}  // namespace duz::wmcd
