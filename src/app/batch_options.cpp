/*
 * Turns the command line and an optional TOML file into one checked BatchOptions, throwing
 * BadOption with the message to show when something is wrong. CLI11 splits the input into options
 * and their texts; ConfigFile hooks into that parse, checks the file's keys and diverts its two
 * settings tables into separate lists, which parse_options merges afterwards. Numbers, ranges and
 * combinations are checked after the parse, on the texts the library collected. The order there
 * matters: the fixed settings are complete before the drawn ones are compared with them, and
 * --temples is read before the options that depend on it are judged.
 */
#include "app/batch_options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "platform/sjis.h"
#include "population/limits.h"

namespace duz {
namespace {

namespace fs = std::filesystem;

// make_usage returns this text whole; in the help the library's option list follows it, then the
// footer from settings_help(). An option added in parse_options does not appear here by itself.
constexpr const char* kUsage =
    "usage: duzavuru-batch [--seed N] [--today YYYY-MM-DD] [--dict DIR] [--set NAME=TEXT]... [--config FILE]\n"
    "                      [--out DIR] [--chart HOUSE FILE] [--register FILE] [--memorial YEAR FILE]\n"
    "                      [--sqlite FILE] [--gedcom HOUSES FILE] [--encoding utf-8|utf-8-bom|cp932] [-q]\n"
    "       duzavuru-batch --temples N|A..B [--vary NAME=LO..HI]... [--temple-name TEXT] [--jobs N]\n"
    "                      [--seed N] [--today YYYY-MM-DD] [--set NAME=TEXT]... [--config FILE]\n"
    "                      [--out DIR] [--sqlite FILE] [--postgres CONNINFO] [--encoding ...] [-q]\n"
    "       duzavuru-batch --help | --version\n"
    "\n"
    "Makes sample records of a temple's parishioner houses without a window: simulates founding houses\n"
    "forward to the present day and writes the sample in the formats asked for, with a one-line JSON\n"
    "summary on standard output.\n";

// The tables of a --config file that hold the settings, as --set gives them, and the settings
// drawn for each temple, as --vary gives them.
constexpr const char* kSettingsTable = "set";
constexpr const char* kVaryTable = "vary";

struct EncodingName {
  const char* name;
  CsvEncoding encoding;
};
// Names are compared exactly, so CP932 in capitals is refused. A new entry also needs its name in
// the usage text, in the help of --encoding and in that option's error message.
constexpr EncodingName kEncodings[] = {
    {"utf-8", CsvEncoding::utf8}, {"utf-8-bom", CsvEncoding::utf8_bom}, {"cp932", CsvEncoding::cp932}};

// The whole text must be decimal digits. from_chars skips no blanks and takes no sign for an
// unsigned type, "12x" stops before the end, and a number above 2^64-1 sets an error code: each of
// these gives nullopt.
std::optional<uint64_t> parse_u64(std::string_view s) {
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The usage lines and what the tool does, in place of the library's one-line "Usage:".
class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(28); }
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
};

// The settings with their ranges and defaults, for the end of the help text.
std::string settings_help() {
  std::string h =
      "Settings, given by --set NAME=TEXT or as NAME = TEXT in the [set] table of a --config file:\n"
      "  NAME                     ACCEPTS       DEFAULT  ANY OTHER TEXT GIVES  BOX\n";
  for (const BoxSpec& spec : box_specs()) {
    // snprintf cuts a row that outgrows this buffer instead of writing past it.
    char line[256];
    // This box's upper bound and default depend on the number of surnames, and the help is put
    // together before any dictionary is read, so its row shows the letter S where the others show
    // numbers.
    if (spec.field == &Settings::SurnameLimit) {
      std::snprintf(line, sizeof line, "  %-24s %-13s %-8s %-21s %s\n", spec.setting, "0 to S-1", "S", "S-1", spec.caption);
    } else {
      // A line starts in the present at the latest.
      const std::string hi = spec.field == &Settings::StartYear ? "T" : std::to_string(spec.hi);
      const std::string range = std::to_string(spec.lo) + " to " + hi;
      // The widths 24, 13, 8 and 21 line up with the column titles above, here and in the surname
      // row; change them together.
      std::snprintf(line, sizeof line, "  %-24s %-13s %-8s %-21d %s\n", spec.setting, range.c_str(), spec.initial,
                    spec.fallback, spec.caption);
    }
    h += line;
  }
  h += "  (S: the number of surnames in the dictionary; T: the year of --today)\n"
       "A --config FILE (TOML) holds options by their long names and the settings in its [set] table:\n"
       "  seed = 1\n"
       "  out = \"sample\"\n"
       "  memorial = [2026, \"nenki.csv\"]\n"
       "  [set]\n"
       "  FounderHouseCount = 40\n"
       "An option or a setting given on the command line wins over the file's.\n"
       "--temples makes many temples: temple k's seed is mix(SEED + k * 0x9E3779B97F4A7C15) mod 2^53\n"
       "(SplitMix64), its settings those given with each --vary drawn for it (the table [vary] of a\n"
       "--config file: FounderHouseCount = \"5..20\"); --out DIR writes DIR/temple-00001/... and\n"
       "DIR/temples.csv, --sqlite and --postgres one database with a column temple in every table.";
  return h;
}

// A --config file read by the library's TOML reader (which also reads the INI form key=value),
// every key checked: the options by their long names at the top, the settings in the [set] table,
// nothing else. The settings are taken out here, for --set to take precedence setting by setting.
class ConfigFile final : public CLI::ConfigBase {
 public:
  ConfigFile(const CLI::App& app, const CLI::Option& option, std::vector<std::pair<Box, std::string>>& sets,
             std::vector<std::pair<Box, std::string>>& vary)
      : app_(app), option_(option), sets_(sets), vary_(vary) {}

  // The library calls this in the middle of app.parse, once the file is open. What it returns is
  // applied to the options by the library; the settings go into the two lists instead. A BadOption
  // thrown here is no CLI error, so it passes both handlers in parse_options with its message
  // unchanged.
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
    // Refused before any key is read, so that the settings of two files are never mixed in the
    // same lists.
    if (option_.count() > 1) throw BadOption{"repeated option: --config"};
    const std::string file = shown(option_.results().front());
    std::vector<CLI::ConfigItem> options;
    std::set<std::string> keys;
    // The library's reader gives a flat list in which each item carries its table's path:
    // FounderHouseCount = 40 under [set] arrives with that name, the parents {set} and the inputs
    // {40}.
    for (CLI::ConfigItem& item : CLI::ConfigBase::from_config(input)) {
      const bool marker = item.name == "++" || item.name == "--";  // a table's start or end
      // Exactly one parent is required: a nested table such as [set.more] has two, falls through,
      // and is reported as an unknown table.
      if (item.parents.size() == 1 && item.parents.front() == kSettingsTable) {
        if (!marker) take_setting(file, item, sets_);
        continue;
      }
      if (item.parents.size() == 1 && item.parents.front() == kVaryTable) {
        if (!marker) take_setting(file, item, vary_);
        continue;
      }
      if (marker) throw BadOption{file + ": unknown table: " + shown(CLI::detail::join(item.parents, "."), kShownChars)};
      const CLI::Option* o = item.parents.empty() ? option_of(item.name) : nullptr;
      // Options marked configurable(false) count as unknown here, so a file cannot ask for the
      // help or the version, nor use set or vary as plain keys.
      if (o == nullptr || !o->get_configurable()) {
        throw BadOption{file + ": unknown key: " + shown(item.fullname(), kShownChars)};
      }
      // The set holds the option's own name rather than the key as written, so q = true followed
      // by quiet = true is caught as the same key given twice.
      if (!keys.insert(o->get_name()).second) throw BadOption{file + ": key given twice: " + shown(item.name, kShownChars)};
      options.push_back(std::move(item));
    }
    return options;
  }

 private:
  // As the library finds an option by a file's key: its long name, or a letter's short name.
  const CLI::Option* option_of(const std::string& key) const {
    const CLI::Option* o = app_.get_option_no_throw("--" + key);
    if (o == nullptr && key.size() == 1) o = app_.get_option_no_throw("-" + key);
    return o;
  }

  void take_setting(const std::string& file, const CLI::ConfigItem& item,
                    std::vector<std::pair<Box, std::string>>& into) const {
    const std::optional<Box> box = box_by_setting(item.name);
    if (!box) throw BadOption{file + ": unknown setting: " + shown(item.name, kShownChars)};
    // Only the list being filled is searched. The same setting in both [set] and [vary] gets past
    // this point and is refused later by take_variation.
    for (const auto& set : into) {
      if (set.first == *box) throw BadOption{file + ": setting given twice: " + shown(item.name, kShownChars)};
    }
    if (item.inputs.size() != 1) throw BadOption{file + ": setting " + item.name + " takes one value"};
    // The text is stored as it stands. A range from [vary] is parsed only when parse_options
    // merges the lists, and not at all if --vary names the same setting.
    into.emplace_back(*box, item.inputs.front());
  }

  const CLI::App& app_;
  const CLI::Option& option_;
  // Both lists are locals of parse_options, as is the app that owns this object. Holding them by
  // reference lets from_config append to them although the library declares it const.
  std::vector<std::pair<Box, std::string>>& sets_;
  std::vector<std::pair<Box, std::string>>& vary_;
};

// Why the --config file named cannot be read.
std::string unreadable_config(const CLI::Option& config) {
  if (config.count() > 1) return "repeated option: --config";
  // Called only after the library failed to open a named file, so there is a first result to show.
  const std::string& file = config.results().front();
  std::error_code ec;
  // A folder is told apart first: on Linux fopen can open one for reading, and errno would then
  // explain nothing. A failed lookup gives false here and leaves the explanation to fopen.
  if (fs::is_directory(file, ec)) return "--config: cannot read " + shown(file) + ": a folder";
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "r");
  // The file is opened a second time just to learn the cause from errno, which is saved before
  // fclose can change it. Should the file open this time, errno is still 0 and EIO is reported.
  const int error = errno != 0 ? errno : EIO;
  if (f != nullptr) std::fclose(f);
  return "--config: cannot read " + shown(file) + ": " + std::strerror(error);
}

}  // namespace

BatchOptions parse_options(int argc, const char* const* argv) {
  CLI::App app("", "duzavuru-batch");
  // Removes the library's own help flag. That one ends the parse with an exception derived from
  // ParseError, which the handler below would turn into a BadOption; the --help added further down
  // is an ordinary flag, read at the end.
  app.set_help_flag();
  app.allow_extras();  // unknown options are said below, by the tool's own message
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(settings_help());
  // Every option takes all its occurrences, for the check below that it was given at most once.
  const auto add = [&](const char* name, const char* values, const std::string& help, int count = 1) {
    CLI::Option* o = app.add_option(name)->description(help)->type_name(values)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The two values make up one occurrence, as in --memorial 2026 nenki.csv; the check for
    // repeated options measures against this size.
    if (count > 1) o->type_size(count);
    return o;
  };
  CLI::Option* seed = add("--seed", "N", "Seed the random generator (without it, the clock)");
  CLI::Option* today = add("--today", "YYYY-MM-DD", "Take this date as the present day (without it, the clock's)");
  CLI::Option* dict = add("--dict", "DIR", "Read the dictionaries from DIR");
  // Kept out of the file's plain keys because a file gives its settings in the [set] table, where
  // each is checked by name.
  CLI::Option* set = add("--set", "NAME=TEXT", "Type TEXT into the settings box NAME (see below); repeatable")
                         ->configurable(false);
  CLI::Option* config = app.set_config("--config", "", "Read options and settings from FILE (TOML, see below)")
                            ->type_name("FILE")
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* out = add("--out", "DIR", "Write persons.csv, houses.csv, families.csv and children.csv into DIR");
  CLI::Option* chart = add("--chart", "HOUSE FILE", "Write the chart text of house HOUSE's line", 2);
  CLI::Option* reg = add("--register", "FILE", "Write the death register as CSV");
  CLI::Option* memorial = add("--memorial", "YEAR FILE", "Write the memorial services of YEAR as CSV", 2);
  CLI::Option* sqlite = add("--sqlite", "FILE", "Write the sample as an SQLite database");
  CLI::Option* gedcom = add("--gedcom", "HOUSES FILE",
                            "Write the lines of HOUSES (HOUSE[,HOUSE...], or all: the whole sample\nof up to " +
                                std::to_string(kGedcomAllMaxRecords) + " records) as one GEDCOM 5.5.1 file",
                            2);
  CLI::Option* encoding = add("--encoding", "utf-8|utf-8-bom|cp932",
                              "Encoding of every CSV file (without it: persons.csv and houses.csv\n"
                              "utf-8, the register and the memorial services utf-8-bom)");
  CLI::Option* temples = add("--temples", "N|A..B", "Make temples 1 to N (or A to B of a larger run), see below");
  CLI::Option* vary = add("--vary", "NAME=LO..HI", "Draw setting NAME for every temple from LO to HI; repeatable")
                          ->configurable(false);
  CLI::Option* temple_name = add("--temple-name", "TEXT", "Temples are named TEXT and their number (default vuv)");
  CLI::Option* postgres = add("--postgres", "CONNINFO", "Write the temples into a PostgreSQL database (libpq)");
  CLI::Option* jobs = add("--jobs", "N", "Make N temples at once (default: the cores and free memory)");
  // Unlike --help and --version, this flag may stand in a file and may carry a value, as in quiet
  // = false, which is why its text is converted further down.
  CLI::Option* quiet = app.add_flag("-q,--quiet")
                           ->description("No progress line and no warnings on standard error")
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* help = app.add_flag("-h,--help")
                          ->description("Print this help and exit")
                          ->configurable(false)
                          ->disable_flag_override()
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* version = app.add_flag("--version")
                             ->description("Print the version and exit")
                             ->configurable(false)
                             ->disable_flag_override()
                             ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  std::vector<std::pair<Box, std::string>> file_sets, file_vary;
  // Has to be installed before the parse, which is when the file is read and the two lists are
  // filled.
  app.config_formatter(std::make_shared<ConfigFile>(app, *config, file_sets, file_vary));
  app.allow_config_extras(CLI::config_extras_mode::error);

  try {
    app.parse(argc, argv);
  } catch (const CLI::FileError&) {
    // FileError is itself a ParseError, so its handler must come first for the message to give the
    // cause.
    throw BadOption{unreadable_config(*config)};
  } catch (const CLI::ParseError& e) {
    throw BadOption{shown(e.what())};
  }

  // Every option but --set and --vary is given at most once on the command line: a script that says one
  // twice has a mistake in it. (The order lists each value of an option given there.)
  std::map<const CLI::Option*, int> values_given;
  for (const CLI::Option* o : app.parse_order()) {
    // With --seed 1 --seed 2 the count reaches 2, above the size 1. One --memorial gives two
    // values, which equals its size 2 and passes; a second one makes four. The floor of 1 lets an
    // option of type size 0 be given once.
    if (o != set && o != vary && ++values_given[o] > std::max(o->get_type_size_max(), 1)) {
      throw BadOption{"repeated option: " + o->get_name()};
    }
  }
  // A stray word without dashes is left over as well and gets the same message.
  if (!app.remaining().empty()) throw BadOption{"unknown option: " + shown(app.remaining().front(), kShownChars)};

  // The values of an option given once, from the command line or the file.
  // (More values than the option takes come only from a file's list.)
  const auto value = [](const CLI::Option* opt) -> std::optional<std::string> {
    if (opt->count() == 0) return std::nullopt;
    // Reached by a file's seed = [1, 2], for example; a repeat on the command line has been
    // refused above.
    if (opt->results().size() != 1) throw BadOption{opt->get_name() + ": takes one value"};
    return opt->results().front();
  };
  const auto two_values = [](const CLI::Option* opt) -> std::optional<std::pair<std::string, std::string>> {
    if (opt->count() == 0) return std::nullopt;
    // The type name supplies the wording, as in "--chart: takes two values, HOUSE FILE".
    if (opt->results().size() != 2) throw BadOption{opt->get_name() + ": takes two values, " + opt->get_type_name()};
    return std::pair{opt->results()[0], opt->results()[1]};
  };
  const auto flag = [](const CLI::Option* opt) {
    if (opt->count() == 0) return false;
    if (opt->results().size() != 1) throw BadOption{opt->get_name() + ": takes one value"};
    try {
      // A bare flag holds the text true. A written value goes through the library's conversion,
      // which throws for a word it does not know.
      return opt->as<bool>();
    } catch (const CLI::ParseError&) {
      throw BadOption{opt->get_name() + ": not true or false: " + shown(opt->results().front(), kShownChars)};
    }
  };
  const auto house = [](const std::string& option, const std::string& text) {
    const std::optional<uint64_t> h = parse_u64(text);
    // The range is checked on the 64-bit number, before it is narrowed: 4294967297 would otherwise
    // turn into house 1.
    if (!h || *h < 1 || *h > static_cast<uint64_t>(kHouseCapacity)) {
      throw BadOption{option + ": not a house index: " + shown(text, kShownChars)};
    }
    return static_cast<int32_t>(*h);
  };
  const auto file_name = [](const std::string& option, const std::string& text) {
    if (text.empty()) throw BadOption{option + ": empty file name"};
    return fs::path(text);
  };

  BatchOptions o;
  if (const auto v = value(seed)) {
    o.seed = parse_u64(*v);
    // This asks whether there is a number, not what it is: --seed 0 is accepted and differs from
    // giving no seed.
    if (!o.seed) throw BadOption{"--seed: not a non-negative integer: " + shown(*v, kShownChars)};
  }
  if (const auto v = value(today)) {
    o.today = parse_iso_date(*v);
    if (!o.today) throw BadOption{"--today: not a date YYYY-MM-DD: " + shown(*v, kShownChars)};
    if (year_of(*o.today) > kLastTodayYear) {
      throw BadOption{"--today: later than the year " + std::to_string(kLastTodayYear) + ": " + shown(*v, kShownChars)};
    }
  }
  if (const auto v = value(dict)) {
    o.dict = fs::path(*v);
    std::error_code ec;
    // With ec passed, a path that is missing or cannot be looked up counts as no folder instead of
    // throwing. An empty text ends here too, so it needs no check of its own.
    if (!fs::is_directory(*o.dict, ec)) throw BadOption{"--dict: not a folder: " + shown(*v)};
  }
  for (const std::string& v : set->results()) {
    // The first equals sign splits, so the text may contain more of them: NAME=a=b types "a=b".
    // NAME= with nothing after it types an empty text.
    const std::size_t eq = v.find('=');
    if (eq == std::string::npos) throw BadOption{"--set: expected NAME=TEXT: " + shown(v, kShownChars)};
    const std::optional<Box> box = box_by_setting(std::string_view(v).substr(0, eq));
    if (!box) throw BadOption{"--set: unknown setting: " + shown(v.substr(0, eq), kShownChars)};
    for (const auto& given : o.sets) {
      if (given.first == *box) throw BadOption{"--set: setting given twice: " + shown(v.substr(0, eq), kShownChars)};
    }
    o.sets.emplace_back(*box, v.substr(eq + 1));
  }
  // A setting the file gives too is the command line's.
  for (const auto& [box, text] : file_sets) {
    bool on_command_line = false;
    // take_setting has refused repeats within the file, so a match here means that --set named the
    // box.
    for (const auto& given : o.sets) on_command_line = on_command_line || given.first == box;
    if (!on_command_line) o.sets.emplace_back(box, text);
  }
  if (config->count() > 0 && config->results().front().empty()) throw BadOption{"--config: empty file name"};
  if (const auto v = value(out)) {
    if (v->empty()) throw BadOption{"--out: empty folder name"};
    o.out = fs::path(*v);
  }
  // The two arguments may be evaluated in either order, so when both are wrong either message can
  // be the one shown.
  if (const auto v = two_values(chart)) o.chart.emplace(house("--chart", v->first), file_name("--chart", v->second));
  if (const auto v = value(reg)) o.register_file = file_name("--register", *v);
  if (const auto v = two_values(memorial)) {
    const std::optional<uint64_t> y = parse_u64(v->first);
    if (!y || *y < 1 || *y > 9999) throw BadOption{"--memorial: not a year: " + shown(v->first, kShownChars)};
    o.memorial.emplace(static_cast<int32_t>(*y), file_name("--memorial", v->second));
  }
  if (const auto v = value(sqlite)) o.sqlite = file_name("--sqlite", *v);
  if (const auto v = two_values(gedcom)) {
    std::vector<int32_t> houses;
    if (v->first != "all") {
      // For "3,17" the first pass takes "3" and moves from to 2; the second finds no comma, takes
      // the rest, "17", and stops, substr cutting the oversized length to what is left. An empty
      // piece, as after the comma in "3,", is refused by house. A house named twice stays in the
      // list twice.
      for (std::size_t from = 0;;) {
        const std::size_t comma = v->first.find(',', from);
        houses.push_back(house("--gedcom", v->first.substr(from, comma - from)));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
    o.gedcom.emplace(std::move(houses), file_name("--gedcom", v->second));
  }
  if (const auto v = value(encoding)) {
    for (const EncodingName& e : kEncodings) {
      if (*v == e.name) o.encoding = e.encoding;
    }
    if (!o.encoding) throw BadOption{"--encoding: not utf-8, utf-8-bom or cp932: " + shown(*v, kShownChars)};
  }
  if (const auto v = value(temples)) {
    o.temples = parse_temple_range(*v);
    if (!o.temples) {
      throw BadOption{"--temples: not N or A..B from 1 to " + std::to_string(kLastTemple) + ": " + shown(*v, kShownChars)};
    }
  }
  const auto take_variation = [&](const std::string& where, Box box, const std::string& name, const std::string& range) {
    for (const Variation& given : o.vary) {
      if (given.box == box) throw BadOption{where + ": setting given twice: " + shown(name, kShownChars)};
    }
    // By now o.sets holds the file's [set] table too, so a setting fixed in either place cannot
    // also be drawn: --vary FounderHouseCount=5..20 is refused beside FounderHouseCount = 40 in
    // the file.
    for (const auto& given : o.sets) {
      if (given.first == box) throw BadOption{where + ": setting also given by --set: " + shown(name, kShownChars)};
    }
    const auto r = parse_variation_range(range);
    // Only the form of the range is judged here. Which bounds a box accepts depends on the
    // dictionary and the present day, so run_temples compares them once both are known.
    if (!r) throw BadOption{where + ": expected NAME=LO..HI: " + shown(name + "=" + range, kShownChars)};
    o.vary.push_back({box, r->first, r->second});
  };
  for (const std::string& v : vary->results()) {
    const std::size_t eq = v.find('=');
    if (eq == std::string::npos) throw BadOption{"--vary: expected NAME=LO..HI: " + shown(v, kShownChars)};
    const std::optional<Box> box = box_by_setting(std::string_view(v).substr(0, eq));
    if (!box) throw BadOption{"--vary: unknown setting: " + shown(v.substr(0, eq), kShownChars)};
    take_variation("--vary", *box, v.substr(0, eq), v.substr(eq + 1));
  }
  for (const auto& [box, range] : file_vary) {
    bool on_command_line = false;
    for (const Variation& given : o.vary) on_command_line = on_command_line || given.box == box;
    // A range that --vary replaces is skipped before it is parsed, so even a malformed one does no
    // harm then. A non-empty file_vary means that a file was read, so config has a first result to
    // name.
    if (!on_command_line) take_variation(shown(config->results().front()), box, spec_of(box).setting, range);
  }
  if (const auto v = value(temple_name)) o.temple_name = *v;
  if (const auto v = value(postgres)) o.postgres = *v;
  if (const auto v = value(jobs)) {
    const std::optional<uint64_t> n = parse_u64(*v);
    // The upper bound also makes the cast to unsigned below lossless. run_temples later lowers the
    // number to the count of temples if that is smaller.
    if (!n || *n < 1 || *n > kMostJobs) {
      throw BadOption{"--jobs: not a number from 1 to " + std::to_string(kMostJobs) + ": " + shown(*v, kShownChars)};
    }
    o.jobs = static_cast<unsigned>(*n);
  }
  if (!o.temples) {
    // count() includes values that came from the file, so a plain jobs = 4 there is refused as
    // well when no temples are asked for.
    for (const CLI::Option* needs : {vary, temple_name, postgres, jobs}) {
      if (needs->count() > 0) throw BadOption{needs->get_name() + ": only with --temples"};
    }
    // Tested separately because the [vary] table never reaches the --vary option, whose count
    // covers the command line alone.
    if (!file_vary.empty()) throw BadOption{shown(config->results().front()) + ": [vary] only with --temples"};
  } else {
    for (const CLI::Option* one : {chart, reg, memorial, gedcom}) {
      if (one->count() > 0) throw BadOption{one->get_name() + ": not with --temples (a one-temple run writes it)"};
    }
  }
  o.quiet = flag(quiet);
  o.version = flag(version);
  // The checks above come first, so a wrong option is reported even beside --help. The text is
  // built here because app ends with this function; without the flag it stays empty, which tells
  // the caller that no help was asked for.
  if (flag(help)) o.help = app.help();
  return o;
}

}  // namespace duz
