/*
 * Binds each field name of the person and house records to a small reader function, in two tables
 * fixed at compile time. The four helpers fill in the reader that fits a field's kind and leave
 * the other two null, so code such as read_value must choose the reader by the kind alone. Callers
 * either walk a whole table or pick a field by its name, as the CSV columns of the register do,
 * which makes the names as binding as the readers.
 */
#include "population/fields.h"

#include <charconv>

namespace duz {
namespace {

// R is named at each call, because a lambda converts to the function pointer only when R is not
// left to deduction. The lambda's return type must also match the pointer's exactly, hence the
// spelled-out int64_t over narrower members.
template <class R>
constexpr Field<R> integer(std::string_view name, int64_t (*read)(const R&)) {
  return {name, FieldKind::integer, read, nullptr, nullptr};
}
template <class R>
constexpr Field<R> date(std::string_view name, TDateTime (*read)(const R&)) {
  return {name, FieldKind::date, nullptr, read, nullptr};
}
// Reads just like date and still returns 0 for an unset value; only zero_unset differs, and the
// writer has to act on it.
template <class R>
constexpr Field<R> unset_date(std::string_view name, TDateTime (*read)(const R&)) {
  return {name, FieldKind::date, nullptr, read, nullptr, true};
}
template <class R>
constexpr Field<R> text(std::string_view name, std::string_view (*read)(const R&, std::string&)) {
  return {name, FieldKind::text, nullptr, nullptr, read};
}

using P = TDateRec2;
using H = TDateRec;

// Of the dates here only married treats 0 as not set; a birth or death of 0 stands for the day
// 1899-12-30.
constexpr Field<P> kPersonFields[] = {
    integer<P>("house", [](const P& p) -> int64_t { return p.house; }),
    text<P>("name", [](const P& p, std::string&) -> std::string_view { return p.name.view(); }),
    text<P>("sex", [](const P& p, std::string&) -> std::string_view { return sex_text(p.sex); }),
    text<P>("relation", [](const P& p, std::string&) -> std::string_view { return p.relation.view(); }),
    text<P>("remark", [](const P& p, std::string&) -> std::string_view { return p.remark.view(); }),
    date<P>("birth", [](const P& p) { return p.birth; }),
    integer<P>("death_age", [](const P& p) -> int64_t { return p.death_age; }),
    date<P>("death", [](const P& p) { return p.death; }),
    text<P>("kaimyou", [](const P& p, std::string&) -> std::string_view { return p.kaimyou.view(); }),
    unset_date<P>("married", [](const P& p) { return p.married; }),
    integer<P>("marriage_age", [](const P& p) -> int64_t { return p.marriage_age; }),
    integer<P>("home_house", [](const P& p) -> int64_t { return p.home_house; }),
    integer<P>("away", [](const P& p) -> int64_t { return p.away; }),
    integer<P>("natal_house", [](const P& p) -> int64_t { return p.natal_house; }),
    integer<P>("went_to", [](const P& p) -> int64_t { return p.went_to; }),
    integer<P>("natal_person", [](const P& p) -> int64_t { return p.natal_person; }),
};

// The block lists have no text in the record, so their readers build one in scratch and return a
// view of it, which holds only until scratch changes again. The other text readers leave scratch
// alone.
constexpr Field<H> kHouseFields[] = {
    text<H>("surname", [](const H& h, std::string&) -> std::string_view { return h.surname.view(); }),
    text<H>("postal_code", [](const H& h, std::string&) -> std::string_view { return h.postal_code.view(); }),
    text<H>("phone", [](const H& h, std::string&) -> std::string_view { return h.phone.view(); }),
    text<H>("address2", [](const H& h, std::string&) -> std::string_view { return h.address2.view(); }),
    integer<H>("occupation", [](const H& h) -> int64_t { return h.occupation; }),
    integer<H>("district", [](const H& h) -> int64_t { return h.district; }),
    text<H>("category", [](const H& h, std::string&) -> std::string_view { return h.category.view(); }),
    text<H>("remark", [](const H& h, std::string&) -> std::string_view { return h.remark.view(); }),
    integer<H>("name_holder", [](const H& h) -> int64_t { return h.name_holder; }),
    integer<H>("main_house", [](const H& h) -> int64_t { return h.main_house; }),
    integer<H>("branch_count", [](const H& h) -> int64_t { return h.branch_count; }),
    integer<H>("intellect", [](const H& h) -> int64_t { return h.intellect; }),
    integer<H>("wealth", [](const H& h) -> int64_t { return h.wealth; }),
    integer<H>("strength", [](const H& h) -> int64_t { return h.strength; }),
    text<H>("block_starts",
            [](const H& h, std::string& scratch) -> std::string_view { return scratch = block_list_text(h.block_starts); }),
    text<H>("block_ends",
            [](const H& h, std::string& scratch) -> std::string_view { return scratch = block_list_text(h.block_ends); }),
    integer<H>("branch_depth", [](const H& h) -> int64_t { return h.branch_depth; }),
    integer<H>("chart_mark", [](const H& h) -> int64_t { return h.chart_mark; }),
};

}  // namespace

std::span<const Field<TDateRec2>> person_fields() { return kPersonFields; }
std::span<const Field<TDateRec>> house_fields() { return kHouseFields; }

std::string exact_date_text(TDateTime t) {
  // The shortest form of a double takes at most 24 characters, so 32 are enough.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, t);
  // to_chars writes no terminating zero; r.ptr marks the end. A day count of 1.5 gives "1.5".
  return std::string(buf, r.ptr);
}

}  // namespace duz
