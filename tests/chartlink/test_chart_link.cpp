// The chart link's decisions: which incoming texts are automatic requests, the walk down the house
// list with a new sample at row 10, the guards around it, and sending or refusing the document;
// then a whole conversation with the stand-in chart program over the transport.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "chartlink/chart_link.h"
#include "chartlink/chart_text.h"
#include "gen_fixture.h"
#include "generation/run.h"
#include "population/store.h"
#include "wmcd_fixture.h"

using namespace duz;
using namespace duz::test;

namespace {

// The house list as rows of house numbers, the create-sample operation on the real engine.
class FakeWindow : public ChartWindow {
 public:
  explicit FakeWindow(Store& s) : s_(s) { refill(); }

  void refill() {
    rows.clear();
    for (int32_t h = 1; h <= s_.HouseCount; ++h) rows.push_back(std::to_string(h));
  }

  int32_t row_count() const override { return static_cast<int32_t>(rows.size()); }
  int32_t current_row() const override { return row; }
  void set_current_row(int32_t r) override {
    row = r;
    visited.push_back(r);
  }
  std::string house_text(int32_t r) const override { return rows[static_cast<std::size_t>(r - 1)]; }
  bool run_create_sample() override {
    ++runs;
    if (make_sample) make_sample(runs);
    refill();
    row = rows.empty() ? 0 : 1;
    return true;
  }
  bool sample_in_use() const override { return in_use; }
  void beep() override { ++beeps; }
  void show_too_large() override { ++too_large; }
  void show_status(const std::string& text) override { statuses.push_back(text); }

  std::vector<std::string> rows;
  int32_t row = 0;
  std::vector<int32_t> visited;
  int runs = 0, beeps = 0, too_large = 0;
  bool in_use = false;
  std::vector<std::string> statuses;
  std::function<void(int)> make_sample;

 private:
  Store& s_;
};

class FakePeer : public ChartPeer {
 public:
  bool exists() override { return present; }
  void send(std::string_view block) override {
    blocks.emplace_back(block);
    if (during_send) during_send();
  }
  void bring_to_foreground() override { ++foreground; }

  bool present = true;
  std::vector<std::string> blocks;
  int foreground = 0;
  std::function<void()> during_send;
};

// Houses 1 … n, founding houses of two persons each, with the given branch counts.
StorePtr counted_store(const std::vector<int32_t>& counts) {
  auto s = new_store(static_cast<int32_t>(counts.size()) * 2 + 4, static_cast<int32_t>(counts.size()) + 2);
  s->Today = encode_date(2026, 12, 30);
  s->HouseCount = static_cast<int32_t>(counts.size());
  s->PersonCount = s->HouseCount * 2 + 1;
  for (int32_t h = 1; h <= s->HouseCount; ++h) {
    TDateRec& x = s->Houses[static_cast<std::size_t>(h)];
    x.surname = sj("山田");
    x.name_holder = 2 * h - 1;
    x.block_starts = {2 * h - 1};
    x.branch_count = counts[static_cast<std::size_t>(h - 1)];
    for (int32_t p : {2 * h - 1, 2 * h}) {
      s->Persons[p].house = h;
      s->Persons[p].name = sj("太郎");
      s->Persons[p].death = encode_date(1900, 1, 1);
    }
  }
  return s;
}

std::string block_of(Store& s, int32_t h) { return build_chart_text(s, h).document + '\0'; }

}  // namespace

TEST(ChartLink, WhichTextsAreAutomaticRequests) {
  auto s = counted_store({0, 0, 0});
  FakeWindow w(*s);
  FakePeer peer;
  ChartLink link(*s, w, peer);
  struct Case {
    std::string text;
    bool automatic;
    std::size_t lines;
  };
  const std::vector<Case> cases = {
      {"jidou", true, 1},
      {"jidou\r\nmore\r\n", true, 2},
      {"jidou\nmore", true, 2},
      {"jidou\rmore", true, 2},
      {std::string("jidou\0junk", 10), true, 1},
      {"Jidou", false, 1},
      {"JIDOU\r\n", false, 1},
      {" jidou", false, 1},
      {"jidou ", false, 1},
      {"\r\njidou", false, 2},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    w.row = 0;
    w.visited.clear();
    EXPECT_EQ(link.copydata_uke(1, c.text), 0) << c.text;
    EXPECT_EQ(!w.visited.empty(), c.automatic) << c.text;
    EXPECT_EQ(link.Memouke().size(), c.lines) << c.text;
  }
  // dwData other than 1: default handling, the buffer keeps the last accepted text.
  link.copydata_uke(1, "kept\r\nlines");
  EXPECT_EQ(link.copydata_uke(2, "jidou"), std::nullopt);
  EXPECT_EQ(link.copydata_uke(0, "jidou"), std::nullopt);
  EXPECT_EQ(link.Memouke(), (std::vector<std::string>{"kept", "lines"}));
}

TEST(ChartLink, WalkSendsTheNextHouseWithFiveBranchHouses) {
  auto s = counted_store({9, 2, 5, 4, 7, 0});
  FakeWindow w(*s);
  FakePeer peer;
  ChartLink link(*s, w, peer);
  w.row = 1;
  link.copydata_uke(1, "jidou\r\n");
  EXPECT_EQ(w.visited, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(w.row, 3);
  ASSERT_EQ(peer.blocks.size(), 1u);
  // The block is the document and one NUL; the byte before it ends "endofsibou".
  EXPECT_EQ(peer.blocks[0], block_of(*s, 3));
  EXPECT_EQ(peer.blocks[0].substr(peer.blocks[0].size() - 13), std::string("endofsibou\r\n\0", 13));
  EXPECT_EQ(peer.foreground, 1);

  link.copydata_uke(1, "jidou");
  EXPECT_EQ(w.row, 5);
  ASSERT_EQ(peer.blocks.size(), 2u);
  EXPECT_EQ(peer.blocks[1], block_of(*s, 5));

  // From row 5 only row 6 is left, and it does not qualify: the list's end ends the request.
  link.copydata_uke(1, "jidou");
  EXPECT_EQ(w.row, 6);
  EXPECT_EQ(peer.blocks.size(), 2u);
  ASSERT_FALSE(w.statuses.empty());
  EXPECT_NE(w.statuses.back().find("最後"), std::string::npos);
  EXPECT_EQ(w.runs, 0);
}

TEST(ChartLink, RowTenMakesANewSampleExaminedFromRowOne) {
  auto s = make_store(600'000, 3'000);
  auto fresh = [&](int run) {
    BoxTexts boxes = boxes_with(*s, {{Box::FounderHouseCount, "12"}, {Box::StartYear, "1700"}});
    FixedClock clock(s->Today, static_cast<uint64_t>(40 + run));
    RunHost host;
    create_sample(*s, host, boxes, clock);
    // As a large sample leaves them: uncounted, so the walk must count on demand.
    for (int32_t h = 1; h <= s->HouseCount; ++h) s->Houses[static_cast<std::size_t>(h)].branch_count = -1;
  };
  fresh(0);
  FakeWindow w(*s);
  w.make_sample = fresh;
  FakePeer peer;
  ChartLink link(*s, w, peer);
  // Rows 9 of this list must not qualify for the test to reach row 10.
  for (int32_t h = 1; h <= s->HouseCount; ++h) s->Houses[static_cast<std::size_t>(h)].branch_count = 0;
  w.row = 8;
  link.copydata_uke(1, "jidou");
  EXPECT_EQ(w.runs, 1);
  ASSERT_EQ(peer.blocks.size(), 1u);
  const int32_t chosen = std::stoi(w.rows[static_cast<std::size_t>(w.row - 1)]);
  EXPECT_GE(s->Houses[static_cast<std::size_t>(chosen)].branch_count, 5);
  for (int32_t r = 1; r < w.row; ++r) {
    EXPECT_LT(s->Houses[static_cast<std::size_t>(std::stoi(w.rows[static_cast<std::size_t>(r - 1)]))].branch_count, 5);
  }
  EXPECT_EQ(w.visited.front(), 9);
  EXPECT_EQ(w.visited[1], 10);
  EXPECT_EQ(peer.blocks[0], block_of(*s, chosen));
}

TEST(ChartLink, GivesUpAfterTheSampleBound) {
  auto s = counted_store(std::vector<int32_t>(12, 0));
  FakeWindow w(*s);
  FakePeer peer;
  ChartLink link(*s, w, peer);
  link.copydata_uke(1, "jidou");
  EXPECT_EQ(w.runs, ChartLink::kMaxSamplesPerRequest);
  EXPECT_TRUE(peer.blocks.empty());
  ASSERT_FALSE(w.statuses.empty());
  EXPECT_NE(w.statuses.back().find("見つかりません"), std::string::npos);
  EXPECT_FALSE(link.busy());
}

TEST(ChartLink, RequestsDuringARunOrASendAreRefused) {
  auto s = counted_store({5, 5, 5});
  FakeWindow w(*s);
  FakePeer peer;
  ChartLink link(*s, w, peer);
  w.in_use = true;
  EXPECT_EQ(link.copydata_uke(1, "jidou"), 0);
  EXPECT_TRUE(w.visited.empty());
  EXPECT_EQ(w.statuses.size(), 1u);
  w.in_use = false;
  // A request that arrives while the document is being sent (the send serves requests).
  int nested = 0;
  peer.during_send = [&] {
    ++nested;
    EXPECT_EQ(link.copydata_uke(1, "jidou"), 0);
  };
  link.copydata_uke(1, "jidou");
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(peer.blocks.size(), 1u);
  EXPECT_EQ(w.row, 1);
  EXPECT_EQ(w.statuses.size(), 2u);
  // An empty list: told, nothing sent.
  auto empty = counted_store({});
  FakeWindow we(*empty);
  FakePeer pe;
  ChartLink le(*empty, we, pe);
  le.copydata_uke(1, "jidou");
  EXPECT_TRUE(pe.blocks.empty());
  ASSERT_EQ(we.statuses.size(), 1u);
  EXPECT_NE(we.statuses[0].find("空"), std::string::npos);
}

TEST(ChartLink, SendingAbsentPeerTooLargeAndBadCell) {
  auto s = counted_store({1, 1});
  FakeWindow w(*s);
  FakePeer peer;
  ChartLink link(*s, w, peer);
  w.row = 2;
  peer.present = false;
  link.sousinn_cadClick();
  EXPECT_TRUE(peer.blocks.empty());
  EXPECT_EQ(peer.foreground, 0);
  // Said in the status bar, not left without a word.
  ASSERT_EQ(w.statuses.size(), 1u);
  EXPECT_NE(w.statuses[0].find("起動していない"), std::string::npos);
  EXPECT_EQ(w.beeps + w.too_large, 0);
  w.statuses.clear();

  peer.present = true;
  w.rows[1] = "x2";
  link.sousinn_cadClick();
  EXPECT_TRUE(peer.blocks.empty());
  EXPECT_EQ(w.statuses.size(), 1u);

  // A house with more members than the limit allows: beep, message, nothing sent, peer forward.
  auto huge = new_store(kChartElementLimit + 10, 3);
  huge->Today = encode_date(2026, 12, 30);
  huge->HouseCount = 1;
  huge->Houses[1].block_starts = {1};
  huge->Houses[1].name_holder = 1;
  huge->PersonCount = kChartElementLimit;
  for (int32_t p = 1; p < huge->PersonCount; ++p) huge->Persons[p].house = 1;
  FakeWindow wh(*huge);
  wh.row = 1;
  FakePeer ph;
  ChartLink lh(*huge, wh, ph);
  lh.sousinn_cadClick();
  EXPECT_TRUE(ph.blocks.empty());
  EXPECT_EQ(wh.beeps, 1);
  EXPECT_EQ(wh.too_large, 1);
  EXPECT_EQ(ph.foreground, 1);
}

// The stand-in chart program asks with "jidou" and waits; the document reaches it inside that
// wait. Its dwData 2 request changes nothing.
TEST(ChartLink, ConversationWithTheStandInChartProgram) {
  RuntimeDir rt;
  auto s = counted_store({0, 6, 0, 8});
  FakeWindow w(*s);
  wmcd::Endpoint* own = nullptr;
  std::unique_ptr<CopydataPeer> peer;
  std::unique_ptr<ChartLink> link;
  int raised = 0;
  wmcd::ClaimResult claimed = wmcd::Endpoint::claim(std::string(kOwnTitle), [&](const wmcd::Message& m) {
    return link->handler([&] { ++raised; })(m);
  });
  ASSERT_TRUE(claimed.endpoint) << claimed.message;
  own = claimed.endpoint.get();
  peer = std::make_unique<CopydataPeer>(own);
  link = std::make_unique<ChartLink>(*s, w, *peer);

  const std::filesystem::path out = rt.base() / "docs";
  const std::filesystem::path log = rt.base() / "peer.log";
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    const std::string exe = std::string(DUZ_BIN_DIR) + "/chartpeer";
    execl(exe.c_str(), "chartpeer", "--out", out.c_str(), "--request", "jidou\\r\\nfrom the peer", "--request",
          "jidou", "--timeout", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    pollfd p{own->fd(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) own->serve();
  }
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(log);
  const std::string peer_log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(WEXITSTATUS(status), 0) << peer_log;
  EXPECT_NE(peer_log.find("request 1: delivered 0, documents during it 1"), std::string::npos) << peer_log;
  EXPECT_NE(peer_log.find("request 2: delivered 0, documents during it 1"), std::string::npos) << peer_log;
  EXPECT_NE(peer_log.find("foreground from duzavuru"), std::string::npos) << peer_log;
  auto read = [](const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  };
  EXPECT_EQ(read(out / "doc-001.txt"), build_chart_text(*s, 2).document);
  EXPECT_EQ(read(out / "doc-002.txt"), build_chart_text(*s, 4).document);
  EXPECT_EQ(link->Memouke(), (std::vector<std::string>{"jidou"}));
  EXPECT_EQ(w.row, 4);

  // dwData 2: default handling, the buffer is unchanged.
  const pid_t two = fork();
  if (two == 0) {
    const std::string exe = std::string(DUZ_BIN_DIR) + "/chartpeer";
    execl(exe.c_str(), "chartpeer", "--request", "other", "--dwdata", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  while (waitpid(two, &status, WNOHANG) == 0) {
    pollfd p{own->fd(), POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) own->serve();
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(link->Memouke(), (std::vector<std::string>{"jidou"}));
  EXPECT_EQ(raised, 0);
}
