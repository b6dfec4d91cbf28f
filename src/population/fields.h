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

// A field: its name, its kind and the reader of that kind (the other two are null). Readers return
// their value directly so that writing millions of records costs one call per field.
template <class Record>
struct Field {
  std::string_view name;
  FieldKind kind;
  int64_t (*integer)(const Record& record) = nullptr;
  TDateTime (*date)(const Record& record) = nullptr;
  // Shift-JIS bytes; `scratch` holds a text made for the value (a block list) while it is used.
  std::string_view (*text)(const Record& record, std::string& scratch) = nullptr;
  // A date whose day-count 0 (1899-12-30) means "not set" rather than that day: the files write
  // it as the date, a database as NULL.
  bool zero_unset = false;
};

// A field's value as one struct, for writers that handle the kinds alike; only the member of the
// field's kind is meaningful.
struct FieldValue {
  int64_t integer = 0;
  TDateTime date = 0;
  std::string_view text;  // may point into the reader's scratch text
};

template <class Record>
FieldValue read_value(const Field<Record>& f, const Record& r, std::string& scratch) {
  FieldValue v;
  switch (f.kind) {
    case FieldKind::integer: v.integer = f.integer(r); break;
    case FieldKind::date: v.date = f.date(r); break;
    case FieldKind::text: v.text = f.text(r, scratch); break;
  }
  return v;
}

// The fields of TDateRec2 and TDateRec in declaration order.
std::span<const Field<TDateRec2>> person_fields();
std::span<const Field<TDateRec>> house_fields();

// The two records hold the same value in field f (texts by their bytes, dates exactly).
template <class Record>
bool same_value(const Field<Record>& f, const Record& a, const Record& b) {
  switch (f.kind) {
    case FieldKind::integer: return f.integer(a) == f.integer(b);
    case FieldKind::date: return f.date(a) == f.date(b);
    case FieldKind::text: {
      std::string sa, sb;
      return f.text(a, sa) == f.text(b, sb);
    }
  }
  return false;
}

// Field f of a record as an exact text for comparing and for messages: integers in decimal, dates
// as their day count (shortest form that reads back the same), texts as their Shift-JIS bytes.
std::string exact_date_text(TDateTime t);

template <class Record>
std::string exact_text(const Field<Record>& f, const Record& r) {
  switch (f.kind) {
    case FieldKind::integer: return std::to_string(f.integer(r));
    case FieldKind::date: return exact_date_text(f.date(r));
    case FieldKind::text: {
      std::string scratch;
      return std::string(f.text(r, scratch));
    }
  }
  return {};
}

}  // namespace duz
