/*
 * Turns a row of the house list into a chart text and passes it to the chart program, either for
 * the button or for an incoming "jidou" message. Such a message runs through handler, copydata_uke
 * and auto_send, which moves the selection and then has send_bunnke send whatever row is selected.
 * Both operations hold busy_, and copydata_uke tests it first, since messages can arrive while a
 * send waits.
 */
#include "chartlink/chart_link.h"

#include <charconv>
#include <utility>

#include "chartlink/chart_text.h"
#include "generation/branches.h"
#include "population/dictionaries.h"

namespace duz {
namespace {

constexpr std::chrono::milliseconds kForegroundTimeout{2000};

// Holds the busy flag for one operation and gives back the value it found.
class BusyScope {
 public:
  // Scopes nest: when auto_send calls send_bunnke, the inner scope finds true and puts true back,
  // so the flag clears only when the outer one ends.
  explicit BusyScope(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~BusyScope() { flag_ = before_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

// Accepts a whole decimal number with spaces around it: " +7 " gives 7, while "", "12a" and a
// number too large for int32_t give nothing. Range is left to the caller.
std::optional<int32_t> parse_house(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // from_chars takes a minus sign but no plus.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int32_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

CopydataPeer::CopydataPeer(wmcd::Endpoint* own, std::string title, std::filesystem::path dir)
    : own_(own), title_(std::move(title)), dir_(std::move(dir)) {}

bool CopydataPeer::exists() { return wmcd::window_exists(title_, dir_); }

void CopydataPeer::send(std::string_view block) {
  if (own_) {
    last_ = own_->send(title_, wmcd::Kind::copydata, 1, block);
  } else {
    wmcd::SendOptions o;
    o.dir = dir_;
    last_ = wmcd::send_message(title_, wmcd::Kind::copydata, 1, block, kOwnTitle, o);
  }
}

void CopydataPeer::bring_to_foreground() {
  wmcd::SendOptions o;
  o.dir = dir_;
  o.timeout = kForegroundTimeout;
  wmcd::send_message(title_, wmcd::Kind::foreground, 0, {}, own_ ? std::string_view(own_->title()) : kOwnTitle, o,
                     own_);
}

ChartLink::ChartLink(Store& store, ChartWindow& window, ChartPeer& peer)
    : store_(store), sample_(store), window_(window), peer_(peer) {}

// A row outside the list, such as 0 for no selection, reads as empty text and is refused like any
// other non-number. A returned house lies in 1 … HouseCount, so callers may index Houses with it.
std::optional<int32_t> ChartLink::selected_house(int32_t row) {
  const std::string text = row >= 1 && row <= window_.row_count() ? window_.house_text(row) : std::string();
  const std::optional<int32_t> h = parse_house(text);
  if (!h) {
    window_.show_status("'" + text + "' は家の番号ではありません");
  } else if (*h < 1 || *h > sample_.HouseCount) {
    window_.show_status("家 " + text + " はありません");
    return std::nullopt;
  }
  return h;
}

void ChartLink::okuru(std::string_view document) {
  if (!peer_.exists()) return;
  std::string block(document);
  block += '\0';
  peer_.send(block);
}

void ChartLink::send_bunnke() {
  if (!peer_.exists()) {
    window_.show_status("分家CAD（チャートプログラム）が起動していないため、送信しませんでした");
    return;
  }
  BusyScope busy(busy_);
  window_.set_busy_cursor(true);
  const std::optional<int32_t> house = selected_house(window_.current_row());
  if (!house) {
    window_.set_busy_cursor(false);
    return;
  }
  const ChartText text = build_chart_text(store_, *house);
  if (text.status == ChartText::Status::ready) {
    okuru(text.document);
  } else {
    window_.beep();
    window_.show_too_large();
  }
  window_.set_busy_cursor(false);
  // Asked again because the chart program may have closed during the build or the send. This step
  // also follows a refused, too large text.
  if (peer_.exists()) peer_.bring_to_foreground();
}

std::optional<std::int64_t> ChartLink::copydata_uke(std::uint64_t dw_data, std::string_view payload) {
  if (dw_data != 1) return std::nullopt;
  // Without a NUL, find gives npos and the whole payload is kept.
  payload = payload.substr(0, payload.find('\0'));
  Memouke_ = split_lines(payload);
  if (Memouke_.empty() || Memouke_.front() != "jidou") return 0;
  // The branch stage and a save let events through, and a send waits serving requests: a request
  // that arrives in the middle of any of them must not start a run or walk the sample.
  if (busy_ || window_.sample_in_use()) {
    window_.show_status("作業中のため、チャートプログラムの自動要求を受け付けませんでした");
    return 0;
  }
  auto_send();
  return 0;
}

void ChartLink::auto_send() {
  BusyScope busy(busy_);
  int samples = 0;
  for (;;) {
    // The walk resumes below the selected row, so a repeated request goes on from the house last
    // sent.
    const int32_t next = window_.current_row() + 1;
    if (next > window_.row_count()) {
      window_.show_status(window_.row_count() == 0 ? "自動要求: 家のリストが空です"
                                                   : "自動要求: 家のリストの最後に達しました");
      return;
    }
    window_.set_current_row(next);
    // Row 10 itself is not tested: the new sample selects row 1, which is read below. From row 3
    // the walk tests 4 … 9, then rows 1 … 9 of each new sample. Starting at row 10 or lower down
    // the list, it runs to the end without making one.
    if (next == 10) {
      if (samples == kMaxSamplesPerRequest) {
        window_.show_status("自動要求: サンプルを " + std::to_string(samples) +
                            " 回作成しても、分家が5軒以上の家が見つかりませんでした");
        return;
      }
      ++samples;
      if (!window_.run_create_sample()) {
        window_.show_status("自動要求: サンプルを作成できませんでした");
        return;
      }
    }
    const std::optional<int32_t> house = selected_house(window_.current_row());
    if (!house) return;
    // Read afresh at each call, since make_bunnke_suu may replace the -1 in between.
    const auto count = [&] { return sample_.Houses[static_cast<std::size_t>(*house)].branch_count; };
    // Large samples are left uncounted by the run; count them now so that they still qualify.
    if (count() == -1) make_bunnke_suu(store_, 1);
    if (count() >= kAutoBranchCount) {
      window_.repaint_list();
      send_bunnke();
      return;
    }
  }
}

// The handler captures this, so the link must outlive it. An empty raise_window is allowed; the
// request is still answered with 0.
wmcd::Handler ChartLink::handler(std::function<void()> raise_window) {
  return [this, raise = std::move(raise_window)](const wmcd::Message& m) -> std::optional<std::int64_t> {
    if (m.kind == wmcd::Kind::foreground) {
      if (raise) raise();
      return 0;
    }
    return copydata_uke(m.dw_data, m.payload);
  };
}

}  // namespace duz
