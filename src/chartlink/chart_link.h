// The link with the chart program: sending a house line's chart text ("分家CAD" and the chart
// program's automatic requests) and answering the requests that arrive. The window side is
// reached through ChartWindow, the chart program through ChartPeer, so the decisions here run
// without a GUI.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copydata.h"
#include "population/sample.h"

namespace duz {

class Store;

// The chart program's title, and ours.
inline constexpr std::string_view kPeerTitle = "Vizudare";
inline constexpr std::string_view kOwnTitle = "duzavuru";

// What the link needs of the main window.
class ChartWindow {
 public:
  virtual ~ChartWindow() = default;
  // Data rows of the house list (the heading row 0 not counted).
  virtual int32_t row_count() const = 0;
  // The selected row, 1 … row_count(); 0 when nothing is selected.
  virtual int32_t current_row() const = 0;
  // Selects a row; as the grid does, this raises the list's click event, so the member grid
  // follows.
  virtual void set_current_row(int32_t row) = 0;
  // The text in column 0 of a row (UTF-8): the house number.
  virtual std::string house_text(int32_t row) const = 0;
  // The complete create-sample operation as its button starts it; the list then shows the new
  // sample with row 1 selected. False when no run could be made.
  virtual bool run_create_sample() = 0;
  // Whether the sample is in use elsewhere (a run making it, a paused run holding it, a save
  // reading it): a request must not touch it.
  virtual bool sample_in_use() const = 0;
  // Repaints the house list so that the selected row shows as selected.
  virtual void repaint_list() {}
  // The hourglass while a document is built; false restores the normal cursor.
  virtual void set_busy_cursor(bool /*busy*/) {}
  virtual void beep() = 0;
  // The information box "データ量が多すぎます" with a single "Yes" button.
  virtual void show_too_large() = 0;
  // A message in the status bar (UTF-8).
  virtual void show_status(const std::string& text) = 0;
};

// The chart program as this side sees it.
class ChartPeer {
 public:
  virtual ~ChartPeer() = default;
  // Whether the chart program's window exists.
  virtual bool exists() = 0;
  // Sends the block (the text and its NUL) synchronously with dwData 1; the result is ignored.
  virtual void send(std::string_view block) = 0;
  virtual void bring_to_foreground() = 0;
};

// The chart program over the copydata transport.
class CopydataPeer final : public ChartPeer {
 public:
  // own: this program's endpoint, whose requests are served while a send waits (null when the
  // title could not be claimed).
  explicit CopydataPeer(wmcd::Endpoint* own, std::string title = std::string(kPeerTitle),
                        std::filesystem::path dir = wmcd::runtime_dir_path());
  bool exists() override;
  void send(std::string_view block) override;
  void bring_to_foreground() override;
  // What the last send came to.
  wmcd::SendResult last_result() const { return last_; }

 private:
  wmcd::Endpoint* own_;
  std::string title_;
  std::filesystem::path dir_;
  wmcd::SendResult last_;
};

class ChartLink {
 public:
  // How many new samples one automatic request may make before it gives up.
  static constexpr int kMaxSamplesPerRequest = 10;
  // Houses with at least this many branch houses are chosen by an automatic request.
  static constexpr int32_t kAutoBranchCount = 5;

  ChartLink(Store& store, ChartWindow& window, ChartPeer& peer);

  // The "分家CAD" button.
  void sousinn_cadClick() { send_bunnke(); }

  // Builds the chart text of the selected row's house line and sends it, or refuses it when it
  // is too large; then brings the chart program forward. Without a chart program it only says so
  // in the status bar.
  void send_bunnke();
  // Sends a document to the chart program when it exists.
  void okuru(std::string_view document);
  // An incoming copy-data message: nothing for dwData other than 1 (default handling), else the
  // text is kept and a "jidou" request is carried out. The result is always 0.
  std::optional<std::int64_t> copydata_uke(std::uint64_t dw_data, std::string_view payload);
  // An automatic request: walks down the house list to the next house with at least five branch
  // houses, making a new sample whenever the walk reaches row 10, and sends its chart text.
  void auto_send();

  // The endpoint's handler: copy-data messages go to copydata_uke, a request to come to the
  // foreground to raise_window.
  wmcd::Handler handler(std::function<void()> raise_window);

  // The lines of the last accepted incoming text.
  const std::vector<std::string>& Memouke() const { return Memouke_; }
  // Whether a send or an automatic request is going on (a request arriving then is refused).
  bool busy() const { return busy_; }

 private:
  std::optional<int32_t> selected_house(int32_t row);

  Store& store_;  // for the chart text and the branch counts, which write it
  const Sample sample_;
  ChartWindow& window_;
  ChartPeer& peer_;
  std::vector<std::string> Memouke_;
  bool busy_ = false;
};

}  // namespace duz
