// A private runtime folder for the copydata transport, set through $WMCD_RUNTIME_DIR for the test's
// duration, and an endpoint served on a thread of its own.
#pragma once

#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/copydata.h"
#include "temp_dir.h"

namespace duz::test {

class RuntimeDir {
 public:
  RuntimeDir() { setenv("WMCD_RUNTIME_DIR", path().c_str(), 1); }
  ~RuntimeDir() { unsetenv("WMCD_RUNTIME_DIR"); }
  std::filesystem::path path() const { return base() / "rt"; }
  const std::filesystem::path& base() const { return dir_.path(); }

 private:
  TempDir dir_{"wmcd"};
};

// Claims a title and serves it on its own thread until destroyed. The handler runs on that thread
// and gets the endpoint, so that it can send from it.
class ServedEndpoint {
 public:
  using Handler = std::function<std::optional<std::int64_t>(wmcd::Endpoint&, const wmcd::Message&)>;

  ServedEndpoint(std::string title, Handler handler) {
    std::atomic<bool> ready = false;
    thread_ = std::thread([this, title = std::move(title), handler = std::move(handler), &ready] {
      wmcd::ClaimResult r = wmcd::Endpoint::claim(
          title, [this, handler](const wmcd::Message& m) { return handler(*endpoint_, m); });
      endpoint_ = std::move(r.endpoint);
      ready = true;
      if (!endpoint_) return;
      while (!stop_) {
        pollfd p{endpoint_->fd(), POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) endpoint_->serve();
      }
      endpoint_.reset();
    });
    while (!ready) std::this_thread::yield();
  }
  ~ServedEndpoint() {
    stop_ = true;
    thread_.join();
  }
  ServedEndpoint(const ServedEndpoint&) = delete;
  ServedEndpoint& operator=(const ServedEndpoint&) = delete;
  bool claimed() const { return endpoint_ != nullptr; }

 private:
  std::atomic<bool> stop_ = false;
  std::unique_ptr<wmcd::Endpoint> endpoint_;
  std::thread thread_;
};

}  // namespace duz::test
