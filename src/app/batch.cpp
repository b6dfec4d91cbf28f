// duzavuru-batch: the create-sample operation without a window. Writes the sample as CSV files and
// prints a one-line JSON summary.
//
//   duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR]
//                  [--chart HOUSE FILE]

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chartlink/chart_text.h"
#include "generation/run.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/tdatetime.h"
#include "population/dictionaries.h"
#include "population/host.h"
#include "population/settings.h"
#include "population/store.h"

namespace fs = std::filesystem;
using namespace duz;

namespace {

constexpr int kBadOption = 2;
constexpr int kFailed = 1;

constexpr const char* kUsage =
    "usage: duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--out DIR] "
    "[--chart HOUSE FILE]";

struct Options {
  std::optional<uint64_t> seed;
  std::optional<TDateTime> today;
  std::optional<fs::path> dict;
  std::vector<std::pair<Box, std::string>> sets;
  std::optional<fs::path> out;
  std::optional<std::pair<int32_t, fs::path>> chart;
  bool help = false;
};

struct BadOption {
  std::string message;
};

std::optional<uint64_t> parse_u64(std::string_view s) {
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

Options parse_options(int argc, char** argv) {
  Options o;
  auto value = [&](int& i, std::string_view opt) -> std::string {
    if (i + 1 >= argc) throw BadOption{std::string(opt) + " needs a value"};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--seed") {
      const std::string v = value(i, a);
      o.seed = parse_u64(v);
      if (!o.seed) throw BadOption{"--seed: not a non-negative integer: " + v};
    } else if (a == "--today") {
      const std::string v = value(i, a);
      o.today = parse_iso_date(v);
      if (!o.today) throw BadOption{"--today: not a date YYYY-MM-DD: " + v};
    } else if (a == "--dict") {
      o.dict = fs::path(value(i, a));
      std::error_code ec;
      if (!fs::is_directory(*o.dict, ec)) throw BadOption{"--dict: not a folder: " + o.dict->string()};
    } else if (a == "--set") {
      const std::string v = value(i, a);
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) throw BadOption{"--set: expected NAME=TEXT: " + v};
      const std::optional<Box> box = box_by_setting(std::string_view(v).substr(0, eq));
      if (!box) throw BadOption{"--set: unknown setting: " + v.substr(0, eq)};
      o.sets.emplace_back(*box, v.substr(eq + 1));
    } else if (a == "--out") {
      o.out = fs::path(value(i, a));
      if (o.out->empty()) throw BadOption{"--out: empty folder name"};
    } else if (a == "--chart") {
      const std::string house = value(i, a);
      const std::string file = value(i, a);
      const std::optional<uint64_t> h = parse_u64(house);
      if (!h || *h < 1 || *h > static_cast<uint64_t>(kHouseCapacity)) {
        throw BadOption{"--chart: not a house index: " + house};
      }
      if (file.empty()) throw BadOption{"--chart: empty file name"};
      o.chart.emplace(static_cast<int32_t>(*h), fs::path(file));
    } else {
      throw BadOption{"unknown option: " + std::string(a)};
    }
  }
  return o;
}

fs::path executable_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Shift-JIS texts of the records to UTF-8, character by character from tables filled on first
// use. A text with anything but whole characters (a double-byte character cut in half, an
// unmapped byte) is converted as a whole by the platform's converter, which decides how such bytes
// read; the tables agree with it on every whole character.
class Utf8Texts {
 public:
  void append(std::string& out, std::string_view s) {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      const Entry* e = &single(b);
      std::size_t used = 1;
      if (e->len == kInvalid) {
        if (i + 1 < s.size()) {
          e = &pair(b, static_cast<unsigned char>(s[i + 1]));
          used = 2;
        }
        if (e->len == kInvalid) {
          out.resize(start);
          out += utf8(s);
          return;
        }
      }
      out.append(e->bytes, e->len);
      i += used;
    }
  }

 private:
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kInvalid = 0xFF;

  // One character's UTF-8 bytes (at most 3); len kInvalid when the bytes are not exactly one
  // character.
  struct Entry {
    std::uint8_t len = kUnknown;
    char bytes[3] = {};
  };

  static Entry entry_of(std::string_view sjis) {
    const std::string u = utf8(sjis);
    Entry e;
    e.len = kInvalid;
    if (u.empty() || u.size() > 3 || u == "\xEF\xBF\xBD") return e;
    const auto lead = static_cast<unsigned char>(u[0]);
    const std::size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    if (expected != u.size()) return e;
    e.len = static_cast<std::uint8_t>(u.size());
    u.copy(e.bytes, u.size());
    return e;
  }

  const Entry& single(unsigned char b) {
    Entry& e = singles_[b];
    if (e.len == kUnknown) {
      const char c = static_cast<char>(b);
      e = entry_of(std::string_view(&c, 1));
    }
    return e;
  }

  const Entry& pair(unsigned char lead, unsigned char trail) {
    Entry& e = pairs_[static_cast<std::size_t>(lead) << 8 | trail];
    if (e.len == kUnknown) {
      const char c[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      e = entry_of(std::string_view(c, 2));
    }
    return e;
  }

  std::array<Entry, 256> singles_{};
  std::vector<Entry> pairs_ = std::vector<Entry>(65536);
};

// A CSV file written through one large buffer: RFC 4180 quoting, CR LF after every record.
class CsvFile {
 public:
  CsvFile(const fs::path& path, Utf8Texts& texts) : texts_(texts), path_(path) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) throw std::runtime_error("cannot write " + path.string());
    buf_.reserve(kFlushAt + 4096);
  }
  ~CsvFile() {
    if (f_) std::fclose(f_);
  }
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  void header(std::string_view names) {
    buf_ += names;
    buf_ += "\r\n";
  }
  void integer(int64_t v) {
    sep();
    char tmp[24];
    auto [p, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
    (void)ec;
    buf_.append(tmp, p);
  }
  // A Shift-JIS text.
  void text(std::string_view sjis) {
    sep();
    const std::size_t at = buf_.size();
    texts_.append(buf_, sjis);
    if (!needs_quotes(std::string_view(buf_).substr(at))) return;
    field_.assign(buf_, at, std::string::npos);
    buf_.resize(at);
    plain(field_);
  }
  // A text that is already UTF-8.
  void plain(std::string_view s) {
    if (!needs_quotes(s)) {
      buf_ += s;
      return;
    }
    buf_ += '"';
    for (char c : s) {
      if (c == '"') buf_ += '"';
      buf_ += c;
    }
    buf_ += '"';
  }
  void date(TDateTime t) {
    sep();
    const Ymd d = decode_date(t);
    if (d.year < 0 || d.year > 9999) {
      buf_ += iso_date(t);
      return;
    }
    char tmp[10] = {static_cast<char>('0' + d.year / 1000), static_cast<char>('0' + d.year / 100 % 10),
                    static_cast<char>('0' + d.year / 10 % 10), static_cast<char>('0' + d.year % 10), '-',
                    static_cast<char>('0' + d.month / 10), static_cast<char>('0' + d.month % 10), '-',
                    static_cast<char>('0' + d.day / 10), static_cast<char>('0' + d.day % 10)};
    buf_.append(tmp, sizeof tmp);
  }
  void end_record() {
    buf_ += "\r\n";
    first_ = true;
    if (buf_.size() >= kFlushAt) flush();
  }
  void close() {
    flush();
    if (std::fclose(f_) != 0) {
      f_ = nullptr;
      throw std::runtime_error("cannot write " + path_.string());
    }
    f_ = nullptr;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  static bool needs_quotes(std::string_view s) {
    for (char c : s) {
      if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
  }
  void sep() {
    if (!first_) buf_ += ',';
    first_ = false;
  }
  void flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      throw std::runtime_error("cannot write " + path_.string());
    }
    buf_.clear();
  }

  Utf8Texts& texts_;
  fs::path path_;
  std::FILE* f_ = nullptr;
  std::string buf_;
  std::string field_;
  bool first_ = true;
};

void write_persons(const Store& s, const fs::path& file, Utf8Texts& texts) {
  CsvFile csv(file, texts);
  csv.header(
      "index,house,name,sex,relation,remark,birth,death_age,death,kaimyou,married,marriage_age,home_house,away,"
      "natal_house,went_to,natal_person");
  for (int32_t i = 1; i <= s.PersonCount - 1; ++i) {
    const TDateRec2& p = s.Persons[i];
    csv.integer(i);
    csv.integer(p.house);
    csv.text(p.name.view());
    csv.text(sex_text(p.sex));
    csv.text(p.relation.view());
    csv.text(p.remark.view());
    csv.date(p.birth);
    csv.integer(p.death_age);
    csv.date(p.death);
    csv.text(p.kaimyou.view());
    csv.date(p.married);
    csv.integer(p.marriage_age);
    csv.integer(p.home_house);
    csv.integer(p.away);
    csv.integer(p.natal_house);
    csv.integer(p.went_to);
    csv.integer(p.natal_person);
    csv.end_record();
  }
  csv.close();
}

void write_houses(const Store& s, const fs::path& file, Utf8Texts& texts) {
  CsvFile csv(file, texts);
  csv.header(
      "index,surname,postal_code,phone,address2,occupation,district,category,remark,name_holder,main_house,"
      "branch_count,intellect,wealth,strength,block_starts,block_ends,branch_depth,chart_mark");
  for (int32_t h = 1; h <= s.HouseCount; ++h) {
    const TDateRec& r = s.Houses[static_cast<std::size_t>(h)];
    csv.integer(h);
    csv.text(r.surname.view());
    csv.text(r.postal_code.view());
    csv.text(r.phone.view());
    csv.text(r.address2.view());
    csv.integer(r.occupation);
    csv.integer(r.district);
    csv.text(r.category.view());
    csv.text(r.remark.view());
    csv.integer(r.name_holder);
    csv.integer(r.main_house);
    csv.integer(r.branch_count);
    csv.integer(r.intellect);
    csv.integer(r.wealth);
    csv.integer(r.strength);
    csv.text(block_list_text(r.block_starts));
    csv.text(block_list_text(r.block_ends));
    csv.integer(r.branch_depth);
    csv.integer(r.chart_mark);
    csv.end_record();
  }
  csv.close();
}

int run(const Options& o) {
  const auto started = std::chrono::steady_clock::now();
  SystemClock system_clock;

  auto store = std::make_unique<Store>();
  const fs::path dict_dir = o.dict ? *o.dict : executable_folder();
  const LoadResult loaded = load_data(store->dict, dict_dir);
  if (!loaded.ok) {
    std::cerr << "duzavuru-batch: " << loaded.message << "\n";
    return kFailed;
  }
  store->fill_word_tables();
  store->Today = o.today ? *o.today : round_to_day(system_clock.now());

  BoxTexts boxes = initial_box_texts(store->dict.SurnameAvailable);
  for (const auto& [box, text] : o.sets) boxes[static_cast<std::size_t>(box)] = text;

  RunHost host;
  FixedClock fixed(store->Today, o.seed.value_or(0));
  Clock& seed_source = o.seed ? static_cast<Clock&>(fixed) : static_cast<Clock&>(system_clock);
  const RunOutcome outcome = create_sample(*store, host, boxes, seed_source);

  if (o.out) {
    try {
      fs::create_directories(*o.out);
      Utf8Texts texts;
      write_persons(*store, *o.out / "persons.csv", texts);
      write_houses(*store, *o.out / "houses.csv", texts);
    } catch (const std::exception& e) {
      std::cerr << "duzavuru-batch: " << e.what() << "\n";
      return kFailed;
    }
  }
  // After the CSV files: building the chart text may fill branch counts.
  if (o.chart) {
    if (const auto error = write_chart_file(*store, o.chart->first, o.chart->second)) {
      std::cerr << "duzavuru-batch: --chart: " << *error << "\n";
      return kFailed;
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char secs[32];
  std::snprintf(secs, sizeof secs, "%.3f", seconds);
  std::cout << "{\"houses\":" << store->HouseCount << ",\"persons\":" << store->PersonCount - 1
            << ",\"extinct\":" << outcome.extinct << ",\"surviving\":" << outcome.surviving
            << ",\"capacity_full\":" << (outcome.capacity_full ? "true" : "false") << ",\"seconds\":" << secs
            << "}" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    o = parse_options(argc, argv);
  } catch (const BadOption& e) {
    std::cerr << "duzavuru-batch: " << e.message << " (see --help)\n";
    return kBadOption;
  }
  if (o.help) {
    std::cout << kUsage << "\n";
    return 0;
  }
  return run(o);
}
