// chartpeer: a stand-in for the chart program. It holds a title (by default "Vizudare") on the
// copydata transport, writes every document sent to it into a file, and can send request texts
// to the program (by default "duzavuru"), each synchronously, serving the documents that arrive
// while it waits.
//
//   chartpeer [--title T] [--to T] [--out DIR] [--request TEXT]... [--dwdata N] [--expect N]
//             [--timeout SECONDS] [--ready]
//
// --request TEXT  sends TEXT (UTF-8, sent as Shift-JIS; \r, \n and \\ are escapes) followed by a
//                 NUL; may be given several times, the requests go one after the other
// --dwdata N      the dwData of the requests (default 1)
// --expect N      after the requests, waits until N documents have arrived in all (default: none
//                 when requests are given, else waits for ever)
// --timeout S     the time-out of every request and of the wait for documents (default 30)
// --ready         prints "ready" once the title is held
//
// Prints one line per request, document and foreground request on standard output. Exit status 0
// when every request was delivered and the expected documents arrived, 1 otherwise, 2 for bad
// options or when the title cannot be held.

#include <poll.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copydata.h"
#include "platform/sjis.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

struct Options {
  std::string title = "Vizudare";
  std::string to = "duzavuru";
  std::optional<fs::path> out;
  std::vector<std::string> requests;
  std::uint64_t dw_data = 1;
  std::optional<long> expect;
  long timeout_s = 30;
  bool ready = false;
};

std::string unescape(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      r += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    } else {
      r += s[i];
    }
  }
  return r;
}

std::optional<long> number(std::string_view s) {
  long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

const char* status_name(wmcd::SendStatus s) {
  switch (s) {
    case wmcd::SendStatus::delivered: return "delivered";
    case wmcd::SendStatus::refused: return "refused";
    case wmcd::SendStatus::not_found: return "not_found";
    case wmcd::SendStatus::peer_gone: return "peer_gone";
    case wmcd::SendStatus::timed_out: return "timed_out";
    case wmcd::SendStatus::too_deep: return "too_deep";
    case wmcd::SendStatus::invalid: return "invalid";
    case wmcd::SendStatus::failed: return "failed";
  }
  return "failed";
}

int fail_usage(const std::string& message) {
  std::cerr << "chartpeer: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--ready") {
      o.ready = true;
      continue;
    }
    if (a != "--title" && a != "--to" && a != "--out" && a != "--request" && a != "--dwdata" && a != "--expect" &&
        a != "--timeout") {
      return fail_usage("unknown option: " + std::string(a));
    }
    v = value();
    if (!v) return fail_usage(std::string(a) + " needs a value");
    if (a == "--title") o.title = *v;
    if (a == "--to") o.to = *v;
    if (a == "--out") o.out = fs::path(*v);
    if (a == "--request") o.requests.push_back(sj(unescape(*v)));
    if (a == "--dwdata" || a == "--expect" || a == "--timeout") {
      const std::optional<long> n = number(*v);
      if (!n) return fail_usage(std::string(a) + ": not a number: " + *v);
      if (a == "--dwdata") o.dw_data = static_cast<std::uint64_t>(*n);
      if (a == "--expect") o.expect = *n;
      if (a == "--timeout") o.timeout_s = *n;
    }
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  if (o.out) fs::create_directories(*o.out);

  long documents = 0;
  long during_request = 0;
  auto handler = [&](const wmcd::Message& m) -> std::optional<std::int64_t> {
    if (m.kind == wmcd::Kind::foreground) {
      std::cout << "foreground from " << m.sender << std::endl;
      return 0;
    }
    std::string_view text = m.payload;
    const bool nul = !text.empty() && text.back() == '\0';
    if (nul) text.remove_suffix(1);
    ++documents;
    ++during_request;
    std::string where = "-";
    if (o.out) {
      char name[32];
      std::snprintf(name, sizeof name, "doc-%03ld.txt", documents);
      const fs::path file = *o.out / name;
      std::ofstream f(file, std::ios::binary);
      f.write(text.data(), static_cast<std::streamsize>(text.size()));
      where = file.string();
    }
    std::cout << "document " << documents << ": dwData " << m.dw_data << " cbData " << m.payload.size()
              << (nul ? " NUL-terminated" : " unterminated") << " from " << m.sender << " -> " << where << std::endl;
    return 1;
  };
  wmcd::ClaimResult claimed = wmcd::Endpoint::claim(o.title, handler);
  if (!claimed.endpoint) return fail_usage("cannot hold the title \"" + o.title + "\": " + claimed.message);
  wmcd::Endpoint& endpoint = *claimed.endpoint;
  if (o.ready) std::cout << "ready" << std::endl;

  const std::chrono::seconds timeout{o.timeout_s};
  bool all_delivered = true;
  for (std::size_t k = 0; k < o.requests.size() && !stop_requested; ++k) {
    std::string block = o.requests[k];
    block += '\0';
    during_request = 0;
    const wmcd::SendResult r = endpoint.send(o.to, wmcd::Kind::copydata, o.dw_data, block, timeout);
    std::cout << "request " << k + 1 << ": " << status_name(r.status) << " " << r.value << ", documents during it "
              << during_request << std::endl;
    if (r.status != wmcd::SendStatus::delivered) all_delivered = false;
  }

  const long expect = o.expect.value_or(o.requests.empty() ? -1 : 0);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!stop_requested && (expect < 0 || documents < expect)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (expect >= 0 && left.count() <= 0) break;
    pollfd p{endpoint.fd(), POLLIN, 0};
    const int wait_ms = expect < 0 ? 1000 : static_cast<int>(std::min<long>(left.count(), 1000));
    if (::poll(&p, 1, wait_ms) > 0) endpoint.serve();
  }
  const bool enough = expect < 0 || documents >= expect;
  if (!enough) std::cout << "expected " << expect << " documents, got " << documents << std::endl;
  return all_delivered && enough ? 0 : 1;
}
