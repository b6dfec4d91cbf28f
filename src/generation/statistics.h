// Figures of a sample that show whether it looks like a real population: persons alive per year,
// houses founded and houses extinct per decade, age at death by century, and the population
// pyramid at Today. People are counted once however many records show them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "population/sample.h"

namespace duz {

struct SampleStatistics {
  // Persons alive at some time in each year first_year … Today's year: born in or before the year
  // and dying in or after it. alive[y − first_year].
  int32_t first_year = 0;
  std::vector<int32_t> alive;

  // Houses per decade from first_decade (a multiple of 10): founded in the decade (the wedding of
  // the first couple, or Today when that wedding is still to come: the house exists), and extinct in it (lines that do not continue into the present, counted
  // in the decade of the last death among the members still in the house).
  int32_t first_decade = 0;
  std::vector<int32_t> founded;
  std::vector<int32_t> extinct;

  // Deaths up to Today by the century of death (first_century 18 is 1800 … 1899) and by age at
  // death in bands of ten years, the last band 90 and over; the mean age at death per century.
  static constexpr int kAgeBands = 10;
  int32_t first_century = 0;
  std::vector<std::array<int32_t, kAgeBands>> deaths;
  std::vector<double> mean_age;

  // Persons alive on Today by age (Today's year minus the year of birth) in bands of ten years,
  // the last band 100 and over.
  static constexpr int kPyramidBands = 11;
  std::array<int32_t, kPyramidBands> males{};
  std::array<int32_t, kPyramidBands> females{};
};

// The age bands a chart of deaths needs: from the first band to the highest one in which anyone
// died, in any century (at least one). Bands above it would only ever be empty.
int age_bands_used(const SampleStatistics& st);

// All series of the sample in the store, in one pass over the persons and one over the houses.
SampleStatistics sample_statistics(const Sample& s);

}  // namespace duz
