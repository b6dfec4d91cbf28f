/*
 * Turns requests and replies into little-endian byte frames and back, without touching a socket.
 * The encoders append fields in a fixed order and the readers pick them out at matching offsets,
 * so both sides must change together. RequestParser is fed in pieces: feed collects the header,
 * check_header judges it once and sets the three body lengths, and feed then fills the strings
 * until the frame is complete or refused.
 */
#include "platform/copydata_frames.h"

#include <algorithm>
#include <cstring>

namespace duz::wmcd {
namespace {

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
// Starts at the highest byte and shifts up, so the machine's byte order does not matter: bytes 34
// 12 give 0x12, then 0x1234. The cast keeps bytes from 0x80 up from being sign-extended.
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
  // With 1000 bytes held, a capacity of 1000, 100 more and a limit of 1500, doubling asks for 2000
  // and the limit cuts it to 1500.
  bigger.reserve(std::min(limit, std::max(s.size() + more, 2 * s.capacity())));
  bigger.append(s);
  s.swap(bigger);
}

}  // namespace

// The payload is only counted here, not appended, so send_message can write it straight from the
// caller's memory. Sizes are narrowed to their fields, so they must already be within kMaxTitle
// and kMaxPayload.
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
  // The length is compared first, so the fixed offsets read below lie inside the view.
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
  // A frame with no titles and no payload ends with its header; without this the state would stay
  // need_more while wanted() returned 0.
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
      // Goes back to the loop test, because check_header may just have refused or completed the
      // frame.
      continue;
    }
    // The body: target title, sender title, payload, one after the other.
    std::string* part = &request_.payload;
    std::size_t part_len = payload_len_;
    // A part is current until its string reaches the announced length, so an empty title is
    // skipped. With lengths 3, 0 and 5, six body bytes give three to target and three to payload.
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

}  // namespace duz::wmcd
