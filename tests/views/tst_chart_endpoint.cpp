// The main window's end of the chart link, on the Qt event loop: a request from the chart program
// served through the socket notifier and answered with the document while the chart program
// waits, the chart program's request to come forward, and a second instance whose title is taken.
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <poll.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chartlink/chart_text.h"
#include "platform/copydata.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/store.h"
#include "views/main/chart_endpoint.h"
#include "wmcd_fixture.h"

using namespace duz;
using namespace duz::views;

namespace {

// A main window with a house list of house numbers and a status bar.
class Window : public QMainWindow, public ChartWindow {
 public:
  // Fills the rows with the house numbers from 1, so row r shows house r and a test can compare a
  // row directly with a house.
  explicit Window(Store& s) : s_(s) {
    setCentralWidget(new QLabel(QStringLiteral("house list"), this));
    for (int32_t h = 1; h <= s.HouseCount; ++h) rows.push_back(std::to_string(h));
    statusBar();
    resize(640, 200);
  }
  int32_t row_count() const override { return static_cast<int32_t>(rows.size()); }
  int32_t current_row() const override { return row; }
  void set_current_row(int32_t r) override { row = r; }
  // Rows count from 1 and the vector from 0, so row 3 reads rows[2]. Row 0 has no text and must
  // not be passed here.
  std::string house_text(int32_t r) const override { return rows[static_cast<std::size_t>(r - 1)]; }
  // Makes nothing, so the houses and rows stay as the test built them.
  bool run_create_sample() override { return false; }
  bool sample_in_use() const override { return false; }
  void beep() override {}
  void show_too_large() override {}
  void show_status(const std::string& text) override { statusBar()->showMessage(QString::fromStdString(text)); }

  std::vector<std::string> rows;
  // 0 stands before the first row, so a walk down the list from here can still stop at row 1.
  int32_t row = 0;

 private:
  Store& s_;
};

// Builds four houses of two persons each: house h owns persons 2h-1 and 2h, so house 3 has persons
// 5 and 6.
std::unique_ptr<Store> store_with_branches() {
  auto s = std::make_unique<Store>(40, 10);
  s->Today = encode_date(2026, 12, 30);
  s->HouseCount = 4;
  // One past the last person used (8), whereas HouseCount is the last house number itself.
  s->PersonCount = 9;
  // Only house 3 reaches the five branch houses that "jidou" looks for, so a request from row 0
  // must stop at row 3. Index 0 is a filler.
  const int32_t counts[] = {0, 0, 1, 6, 0};  // by house 1 … 4
  for (int32_t h = 1; h <= 4; ++h) {
    TDateRec& x = s->Houses[static_cast<std::size_t>(h)];
    x.surname = sj("山田");
    x.name_holder = 2 * h - 1;
    x.block_starts = {2 * h - 1};
    x.branch_count = counts[h];
    for (int32_t p : {2 * h - 1, 2 * h}) {
      s->Persons[p].house = h;
      s->Persons[p].name = sj("花子");
    }
  }
  return s;
}

// The chart program on a thread of its own: holds "Vizudare", sends one message and keeps every
// document that reaches it, with whether it came while the send was still waiting.
class Peer {
 public:
  Peer(wmcd::Kind kind, std::string text) {
    thread_ = std::thread([this, kind, text = std::move(text)] {
      // The handler runs on this thread while send() waits, which is how waiting_ can be true when
      // a document arrives.
      wmcd::ClaimResult r = wmcd::Endpoint::claim("Vizudare", [this](const wmcd::Message& m) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (m.kind == wmcd::Kind::copydata) documents_.push_back({std::string(m.payload), waiting_});
        return std::optional<std::int64_t>(1);
      });
      // Without the title nothing is sent and done_ stays false, so the test fails by its timeout.
      if (!r.endpoint) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = true;
      }
      // The mutex must not be held here: the handler locks it too, and a document arriving during
      // the send would deadlock. The payload carries a closing zero byte, even when the text is
      // empty.
      const wmcd::SendResult res = r.endpoint->send("duzavuru", kind, 1, text + '\0');
      {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = false;
      }
      // Written before done_, which is atomic, so whoever has seen done() return true can read
      // result_ without the lock.
      result_ = res;
      done_ = true;
    });
  }
  // The thread uses the members of this object, so it has to end before they are destroyed.
  ~Peer() { thread_.join(); }
  bool done() const { return done_; }
  wmcd::SendResult result() const { return result_; }
  std::vector<std::pair<std::string, bool>> documents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return documents_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, bool>> documents_;
  bool waiting_ = false;
  std::atomic<bool> done_ = false;
  wmcd::SendResult result_;
  std::thread thread_;
};

}  // namespace

class TestChartEndpoint : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The runtime folder is made anew for each test and dropped in cleanup(), after the test's own
  // endpoints and threads have gone.
  void init() { runtime_.emplace(); }
  void cleanup() { runtime_.reset(); }

  void requestIsAnsweredWhileThePeerWaits() {
    auto s = store_with_branches();
    Window w(*s);
    ChartEndpoint e(*s, w, &w);
    QVERIFY(e.claimed());
    QVERIFY(e.statusText().isEmpty());
    w.show();
    Peer peer(wmcd::Kind::copydata, "jidou\r\n");
    // Waiting here runs the event loop, which the endpoint needs to serve the request. A plain
    // join would leave both sides waiting.
    QTRY_VERIFY_WITH_TIMEOUT(peer.done(), 20000);
    QCOMPARE(static_cast<int>(peer.result().status), static_cast<int>(wmcd::SendStatus::delivered));
    const auto docs = peer.documents();
    QCOMPARE(docs.size(), std::size_t{1});
    QVERIFY(docs[0].second);  // it came inside the chart program's own send
    QCOMPARE(w.row, 3);
    // The document travels with a closing zero byte, so the expected text needs one as well.
    const std::string expected = build_chart_text(*s, 3).document + '\0';
    QCOMPARE(docs[0].first.size(), expected.size());
    QVERIFY(docs[0].first == expected);
  }

  void foregroundRequestRaisesTheWindow() {
    auto s = store_with_branches();
    Window w(*s);
    ChartEndpoint e(*s, w, &w);
    QSignalSpy raised(&e, &ChartEndpoint::raisedByPeer);
    // Starts minimized so that the checks below can tell a raised window from one left alone.
    w.showMinimized();
    Peer peer(wmcd::Kind::foreground, "");
    QTRY_VERIFY_WITH_TIMEOUT(peer.done(), 20000);
    QCOMPARE(raised.count(), 1);
    QVERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
  }

  void secondInstanceStillSendsButCannotReceive() {
    auto s = store_with_branches();
    // Takes the title first and keeps it until the test ends, so the endpoint below finds it in
    // use.
    wmcd::ClaimResult first = wmcd::Endpoint::claim("duzavuru", nullptr);
    QVERIFY(first.endpoint);
    Window w(*s);
    ChartEndpoint e(*s, w, &w);
    QVERIFY(!e.claimed());
    QVERIFY(e.statusText().contains(QStringLiteral("起動済み")));
    w.statusBar()->showMessage(e.statusText());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.grab().save(QStringLiteral("/tmp/duz-chart-endpoint-status.png"));

    // "分家CAD" goes out without an endpoint of our own.
    std::vector<std::string> got;
    std::atomic<bool> stop = false;
    std::thread chart([&] {
      wmcd::ClaimResult r = wmcd::Endpoint::claim("Vizudare", [&](const wmcd::Message& m) {
        if (m.kind == wmcd::Kind::copydata) got.emplace_back(m.payload);
        return std::optional<std::int64_t>(0);
      });
      while (!stop) {
        // The short poll lets the loop see stop within about 20 ms when no message comes.
        pollfd p{r.endpoint->fd(), POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) r.endpoint->serve();
      }
    });
    while (!wmcd::window_exists("Vizudare")) std::this_thread::yield();
    // House 2 has one branch house: a click sends the selected row whatever its count, unlike
    // "jidou".
    w.row = 2;
    e.sousinn_cadClick();
    stop = true;
    // got has no lock of its own; only after the join may this thread read it.
    chart.join();
    QCOMPARE(got.size(), std::size_t{1});
    QCOMPARE(got[0], build_chart_text(*s, 2).document + '\0');
  }

 private:
  std::optional<duz::test::RuntimeDir> runtime_;
};

QTEST_MAIN(TestChartEndpoint)
#include "tst_chart_endpoint.moc"
