#include "population/fields.h"

#include <charconv>

namespace duz {
namespace {

FieldValue integer(int64_t v) {
  FieldValue f;
  f.integer = v;
  return f;
}
FieldValue date(TDateTime v) {
  FieldValue f;
  f.date = v;
  return f;
}
FieldValue text(std::string_view v) {
  FieldValue f;
  f.text = v;
  return f;
}

using P = TDateRec2;
using H = TDateRec;

constexpr Field<P> kPersonFields[] = {
    {"house", FieldKind::integer, [](const P& p, std::string&) { return integer(p.house); }},
    {"name", FieldKind::text, [](const P& p, std::string&) { return text(p.name.view()); }},
    {"sex", FieldKind::text, [](const P& p, std::string&) { return text(sex_text(p.sex)); }},
    {"relation", FieldKind::text, [](const P& p, std::string&) { return text(p.relation.view()); }},
    {"remark", FieldKind::text, [](const P& p, std::string&) { return text(p.remark.view()); }},
    {"birth", FieldKind::date, [](const P& p, std::string&) { return date(p.birth); }},
    {"death_age", FieldKind::integer, [](const P& p, std::string&) { return integer(p.death_age); }},
    {"death", FieldKind::date, [](const P& p, std::string&) { return date(p.death); }},
    {"kaimyou", FieldKind::text, [](const P& p, std::string&) { return text(p.kaimyou.view()); }},
    {"married", FieldKind::date, [](const P& p, std::string&) { return date(p.married); }},
    {"marriage_age", FieldKind::integer, [](const P& p, std::string&) { return integer(p.marriage_age); }},
    {"home_house", FieldKind::integer, [](const P& p, std::string&) { return integer(p.home_house); }},
    {"away", FieldKind::integer, [](const P& p, std::string&) { return integer(p.away); }},
    {"natal_house", FieldKind::integer, [](const P& p, std::string&) { return integer(p.natal_house); }},
    {"went_to", FieldKind::integer, [](const P& p, std::string&) { return integer(p.went_to); }},
    {"natal_person", FieldKind::integer, [](const P& p, std::string&) { return integer(p.natal_person); }},
};

constexpr Field<H> kHouseFields[] = {
    {"surname", FieldKind::text, [](const H& h, std::string&) { return text(h.surname.view()); }},
    {"postal_code", FieldKind::text, [](const H& h, std::string&) { return text(h.postal_code.view()); }},
    {"phone", FieldKind::text, [](const H& h, std::string&) { return text(h.phone.view()); }},
    {"address2", FieldKind::text, [](const H& h, std::string&) { return text(h.address2.view()); }},
    {"occupation", FieldKind::integer, [](const H& h, std::string&) { return integer(h.occupation); }},
    {"district", FieldKind::integer, [](const H& h, std::string&) { return integer(h.district); }},
    {"category", FieldKind::text, [](const H& h, std::string&) { return text(h.category.view()); }},
    {"remark", FieldKind::text, [](const H& h, std::string&) { return text(h.remark.view()); }},
    {"name_holder", FieldKind::integer, [](const H& h, std::string&) { return integer(h.name_holder); }},
    {"main_house", FieldKind::integer, [](const H& h, std::string&) { return integer(h.main_house); }},
    {"branch_count", FieldKind::integer, [](const H& h, std::string&) { return integer(h.branch_count); }},
    {"intellect", FieldKind::integer, [](const H& h, std::string&) { return integer(h.intellect); }},
    {"wealth", FieldKind::integer, [](const H& h, std::string&) { return integer(h.wealth); }},
    {"strength", FieldKind::integer, [](const H& h, std::string&) { return integer(h.strength); }},
    {"block_starts", FieldKind::text,
     [](const H& h, std::string& scratch) { return text(scratch = block_list_text(h.block_starts)); }},
    {"block_ends", FieldKind::text,
     [](const H& h, std::string& scratch) { return text(scratch = block_list_text(h.block_ends)); }},
    {"branch_depth", FieldKind::integer, [](const H& h, std::string&) { return integer(h.branch_depth); }},
    {"chart_mark", FieldKind::integer, [](const H& h, std::string&) { return integer(h.chart_mark); }},
};

}  // namespace

std::span<const Field<TDateRec2>> person_fields() { return kPersonFields; }
std::span<const Field<TDateRec>> house_fields() { return kHouseFields; }

std::string exact_text(FieldKind kind, const FieldValue& v) {
  switch (kind) {
    case FieldKind::integer: return std::to_string(v.integer);
    case FieldKind::date: {
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.date);
      return std::string(buf, r.ptr);
    }
    case FieldKind::text: return std::string(v.text);
  }
  return {};
}

}  // namespace duz
