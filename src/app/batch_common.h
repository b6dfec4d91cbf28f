// What the batch tool's one-temple and many-temple runs share: standard error's messages and
// progress line, standard output's summary line, JSON texts.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

namespace duz {

// One line on standard output; a line that does not get there (a full device, a closed output)
// is a failure, said on standard error.
bool put_line(const std::string& line);

// A text as a JSON string: quotes, backslashes and control characters escaped.
std::string json_string(std::string_view text);

// Standard error: the tool's messages and, on a terminal, one progress line rewritten in place,
// cleared before anything else is said there and at the end.
class Console {
 public:
  explicit Console(bool progress) : progress_(progress) {}

  void progress(const std::string& text) {
    if (!progress_ || text == line_) return;
    // Spaces over what the previous line had beyond the new one (the texts are ASCII).
    const std::size_t pad = line_.size() > text.size() ? line_.size() - text.size() : 0;
    std::cerr << '\r' << text << std::string(pad, ' ') << std::flush;
    line_ = text;
  }
  void clear() {
    if (line_.empty()) return;
    std::cerr << '\r' << std::string(line_.size(), ' ') << '\r' << std::flush;
    line_.clear();
  }
  // One line, "duzavuru-batch: " and the message.
  void say(const std::string& message) {
    clear();
    std::cerr << "duzavuru-batch: " << message << "\n";
  }

 private:
  bool progress_;
  std::string line_;  // the progress line shown, empty when none is
};

}  // namespace duz
