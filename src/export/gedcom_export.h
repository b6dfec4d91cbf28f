// One line of houses as a GEDCOM 5.5.1 file (lineage-linked, UTF-8) for genealogy programs: one
// individual per real person, one family per couple block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace duz {

class Store;

struct GedcomOptions {
  // The first address line, which the houses share (the main window's address box), UTF-8.
  std::string address1;
};

// The line of house h: its founding house (followed up through main_house) and every house that
// branches from it at any depth, ascending. Empty when h is not a house in use.
std::vector<int32_t> line_houses(const Store& s, int32_t h);

// The GEDCOM text of the line of house h. The header's date is the store's Today, so the same
// sample gives the same text.
std::string line_gedcom(const Store& s, int32_t h, const GedcomOptions& options = {});

// line_gedcom written to `file` through a temporary beside it that is renamed into place.
WriteResult write_line_gedcom(const Store& s, int32_t h, const std::filesystem::path& file,
                              const GedcomOptions& options = {});

}  // namespace duz
