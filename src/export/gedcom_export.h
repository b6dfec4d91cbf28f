// Lines of houses as a GEDCOM 5.5.1 file (lineage-linked, UTF-8) for genealogy programs: one
// individual per real person, one family per couple block, a source record for the temple's
// register of the deceased.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "population/sample.h"

namespace duz {

struct GedcomOptions {
  // The first address line, which the houses share (the main window's address box), UTF-8.
  std::string address1;
  // The temple's name (the main window's "寺院名" box), UTF-8: the place of the burials and the
  // keeper of the register. Empty: burials without a place.
  std::string temple;
};

// The line of house h: its founding house (followed up through main_house) and every house that
// branches from it at any depth, ascending. Empty when h is not a house in use.
std::vector<int32_t> line_houses(const Sample& s, int32_t h);

// The houses of the lines of every house given, ascending, each once. Houses not in use add none.
std::vector<int32_t> lines_houses(const Sample& s, std::span<const int32_t> houses);

// The GEDCOM text of the given houses (each in use, ascending, as lines_houses gives them): each
// person once, with every family of those houses. The header's date is the store's Today, so the
// same sample gives the same text; nothing after Today is told.
std::string houses_gedcom(const Sample& s, std::span<const int32_t> houses, const GedcomOptions& options = {});

// The GEDCOM text of the line of house h.
std::string line_gedcom(const Sample& s, int32_t h, const GedcomOptions& options = {});

// houses_gedcom of the lines of `houses` written to `file` through a temporary beside it that is
// renamed into place. Fails, writing nothing, when one of them is not a house in use.
WriteResult write_lines_gedcom(const Sample& s, std::span<const int32_t> houses, const std::filesystem::path& file,
                               const GedcomOptions& options = {});

// The same for the line of house h.
WriteResult write_line_gedcom(const Sample& s, int32_t h, const std::filesystem::path& file,
                              const GedcomOptions& options = {});

}  // namespace duz
