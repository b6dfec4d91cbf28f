// One table of fields per record kind: the name of each field, how it is read from a record and
// how it is written as text. Every way a record leaves the program (the CSV files, the tests'
// comparers, later exports) walks these tables, so a field added to a record is added here once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/tdatetime.h"
#include "population/records.h"

namespace duz {

// How a field is written: integers in decimal, dates as YYYY-MM-DD, texts from their Shift-JIS
// bytes.
enum class FieldKind : std::uint8_t { integer, date, text };

// A field's value as read from a record; only the member of the field's kind is meaningful.
struct FieldValue {
  int64_t integer = 0;
  TDateTime date = 0;
  std::string_view text;  // Shift-JIS; may point into the reader's scratch text
};

template <class Record>
struct Field {
  std::string_view name;
  FieldKind kind;
  // `scratch` holds a text made for the value (a block list) for as long as the value is used.
  FieldValue (*read)(const Record& record, std::string& scratch);
};

// The fields of TDateRec2 and TDateRec in declaration order.
std::span<const Field<TDateRec2>> person_fields();
std::span<const Field<TDateRec>> house_fields();

// The two records hold the same value in field f (texts by their bytes, dates exactly).
template <class Record>
bool same_value(const Field<Record>& f, const Record& a, const Record& b) {
  std::string sa, sb;
  const FieldValue va = f.read(a, sa), vb = f.read(b, sb);
  switch (f.kind) {
    case FieldKind::integer: return va.integer == vb.integer;
    case FieldKind::date: return va.date == vb.date;
    case FieldKind::text: return va.text == vb.text;
  }
  return false;
}

// Field f of a record as an exact text for comparing and for messages: integers in decimal, dates
// as their day count (shortest form that reads back the same), texts as their Shift-JIS bytes.
std::string exact_text(FieldKind kind, const FieldValue& v);

template <class Record>
std::string exact_text(const Field<Record>& f, const Record& r) {
  std::string scratch;
  return exact_text(f.kind, f.read(r, scratch));
}

}  // namespace duz
