// The batch tool's options: its command line and the --config file that command line may name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/csv.h"
#include "platform/tdatetime.h"
#include "population/settings.h"
#include "population/temples.h"

namespace duz {

// The most records of a sample that --gedcom all writes: a genealogy program reads a few hundred
// people a second, so a larger sample is given as lines.
constexpr int32_t kGedcomAllMaxRecords = 200'000;

// The most workers of a many-temple run: each holds a temple's files and a few temples' databases
// as temporaries, which the handler of a stopping signal removes (a table of 1 024).
inline constexpr uint64_t kMostJobs = 128;

struct BatchOptions {
  std::optional<uint64_t> seed;
  std::optional<TDateTime> today;
  std::optional<std::filesystem::path> dict;
  // The settings given, each box at most once, with the text typed into it: those of the --config
  // file's [set] table that --set does not name, then those of --set.
  std::vector<std::pair<Box, std::string>> sets;
  std::optional<std::filesystem::path> out;
  std::optional<std::pair<int32_t, std::filesystem::path>> chart;
  std::optional<std::filesystem::path> register_file;
  std::optional<std::pair<int32_t, std::filesystem::path>> memorial;
  std::optional<std::filesystem::path> sqlite;
  // The houses whose lines go into one GEDCOM file, in the order given; empty: every house.
  std::optional<std::pair<std::vector<int32_t>, std::filesystem::path>> gedcom;
  // A many-temple run: the temples to make, the settings drawn for each (those of --vary, then
  // those of the --config file's [vary] table that --vary does not name), the base of their names,
  // the database server and the number of workers.
  std::optional<TempleRange> temples;
  std::vector<Variation> vary;
  std::string temple_name = "vuv";
  std::optional<std::string> postgres;
  std::optional<unsigned> jobs;
  // Every CSV file's encoding; without it each file has its own (see CsvEncoding's writers).
  std::optional<CsvEncoding> encoding;
  bool quiet = false;  // no progress line, no warnings
  bool version = false;
  // The help text when --help was given; empty otherwise.
  std::string help;
};

// A mistake in the options: the message names the option (or the file's key) and shows the value.
struct BadOption {
  std::string message;
};

// Reads the command line and the --config file it names, the command line taking precedence.
// Throws BadOption for an unknown option or key, a value the option does not take, an option given
// twice, or a setting given twice in one place.
BatchOptions parse_options(int argc, const char* const* argv);

}  // namespace duz
