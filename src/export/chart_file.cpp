/*
 * Builds one house's chart text from the store and writes it to a file, returning nothing on
 * success and an error text otherwise.
 */
#include "export/chart_file.h"

#include "chartlink/chart_text.h"
#include "platform/file_io.h"
#include "population/sample.h"

namespace duz {

std::optional<std::string> write_chart_file(Store& s, int32_t export_house, const std::filesystem::path& file) {
  const ChartText text = build_chart_text(s, export_house);
  // too_large is let through: that limit only bars sending, and the document is whole.
  if (text.status == ChartText::Status::no_such_house) {
    return "house " + std::to_string(export_house) + " is not in the sample (houses 1 … " +
           std::to_string(Sample(s).HouseCount) + ")";
  }
  const WriteResult written = write_whole_file(file, text.document);
  if (!written.ok) return written.message;
  return std::nullopt;
}

}  // namespace duz
