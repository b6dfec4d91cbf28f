// Fuzz target for the copydata frame parsers: a request frame fed in pieces of varying size, and
// a reply frame. The first byte chooses the piece size, so the fuzzer also explores how a frame
// is split across reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/copydata.h"

using namespace duz::wmcd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = static_cast<std::size_t>(data[0] % 64) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;

  RequestParser parser;
  std::size_t used = 0;
  while (used < n && parser.state() == RequestParser::State::need_more) {
    const std::size_t len = piece < n - used ? piece : n - used;
    const std::size_t took = parser.feed(bytes + used, len);
    if (took > len) std::abort();
    used += took;
    if (took < len && parser.state() == RequestParser::State::need_more) std::abort();
  }
  if (parser.state() == RequestParser::State::complete) {
    // A complete frame is exactly the bytes it was read from.
    const Request& r = parser.request();
    if (r.payload.size() > kMaxPayload || r.target.size() > kMaxTitle || r.sender.size() > kMaxTitle) std::abort();
    if (encode_request(r) != std::string_view(bytes, used)) std::abort();
  }
  if (parser.state() == RequestParser::State::need_more && parser.wanted() == 0) std::abort();

  if (n >= kReplySize) {
    if (auto rep = parse_reply(std::string_view(bytes, kReplySize))) {
      if (encode_reply(rep->kind, rep->value) != std::string_view(bytes, kReplySize)) std::abort();
    }
  }
  return 0;
}
