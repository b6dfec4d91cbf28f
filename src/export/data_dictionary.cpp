/*
 * Builds the data dictionary: a list of entries that each name a table, a column, where that
 * column appears and what it holds. Two constant arrays carry the fixed texts, while the entries
 * for the settings are composed at run time from box_specs(), so they follow the captions, ranges
 * and fallbacks given there. column_docs() joins the three parts, with the settings in the middle,
 * on its first call and hands out that same list from then on. Nothing here sorts or merges
 * entries, so their order in the source is their order in the list.
 */
#include "export/data_dictionary.h"

#include "population/settings.h"

namespace duz {
namespace {

using enum ColumnIn;

// A fixed entry, whose four members column_docs() copies one by one into a ColumnDoc. The texts
// are pointers to string literals, which live as long as the program, and this lets whole arrays
// of rows be constexpr. A text composed at run time has no lasting storage to point to here, so
// the settings do not pass through a Row.
struct Row {
  // A table or view of the database, which also stands for the CSV file of the same name: persons
  // covers persons.csv too. For the outputs asked for by an option it is the option itself, such
  // as --register, so it is not always a name that a query can use.
  const char* table;
  // The name as a reader meets it in the header row or in the database. It is unique only together
  // with the table: death, for example, occurs under persons, deaths, register and both option
  // files.
  const char* column;
  // file or database where the name is found in one of the two only, both where they share it. The
  // record number shows the split: persons.csv calls it index and the database calls it id, so it
  // takes two rows, one marked file and one marked database, instead of a single row marked both.
  ColumnIn in;
  // Text for people, with other columns named in backquotes. Those mentions are plain characters
  // that the compiler does not check, so renaming a column means searching the descriptions for
  // its old name as well.
  const char* description;
};

// The array stops partway through the table sample, after version, seed and today, because the
// settings are columns of that table and are added right behind it. A row for another table
// belongs above the sample rows; put at the end, it would split them. The file rows of families
// and children carry the names and order of families_csv_header() and children_csv_header(), so a
// change to those headers has to be made here too. Where a description is broken over several
// source lines, the compiler joins the pieces with nothing between them, so each break needs its
// space inside the quotes.
constexpr Row kBefore[] = {
    // persons.csv and the table persons
    {"persons", "index", file,
     "The record's index, 1 to PersonCount - 1: the number every other column names the record by. One person may "
     "have several records (see the one-person rule); families, children, parents and the register name the "
     "person's standing record."},
    {"persons", "id", database, "The record's index, as `index` of persons.csv."},
    {"persons", "house", both,
     "The house (houses) the record is listed under. The branch step moves a branch founder's record in the main "
     "house to the new house, so it can differ from `home_house`."},
    {"persons", "name", both,
     "Given name (名前), at most 10 Shift-JIS bytes. 々 marks a repeat record: a copy of the partner who stays, "
     "heading a remarriage block. A natal link gives an incoming spouse the name of the natal record."},
    {"persons", "sex", both, "男 (male) or 女 (female)."},
    {"persons", "relation", both,
     "Relationship within the house (続柄): 初代 (founder), 初代の妻 (his wife), 二代目, 三代目 … (the head of a "
     "later generation, a copy of the heir); the father's given name followed by の長男, の次女 … (a child); the "
     "husband's name followed by の妻 or の2番目の妻 …; the wife's name followed by の夫 or の2番目の夫 …. Where a "
     "natal link renamed a parent, the texts of the records after it read NEWNAME_の長男_. At most 30 bytes."},
    {"persons", "remark", both,
     "Remark (備考): the record's origin or fate, see the remark codes. At most 90 bytes, cut there."},
    {"persons", "birth", both, "Birth date (誕生日)."},
    {"persons", "death_age", both,
     "Age at death (享年): the year of death minus the year of birth, not completed years. For a divorced partner "
     "(remark 離別) the age at the divorce; for a person alive on Today the age at the planned death."},
    {"persons", "death", both,
     "Death date (死亡日). After Today it is the death the simulation planned for a person alive on Today (see "
     "`alive`). For a divorced partner (remark 離別) the date of the divorce."},
    {"persons", "kaimyou", both,
     "Posthumous Buddhist name (戒名), composed for every person, the living included (the name planned)."},
    {"persons", "married", both,
     "Marriage date (結婚年) of the marriage this record is in: in a remarriage block the date of that marriage. "
     "Not set for a person who never married: 1899-12-30 (the day-count 0) in persons.csv, NULL in the database."},
    {"persons", "marriage_age", both, "Age at marriage: the year of `married` minus the year of birth; 0 when not set."},
    {"persons", "home_house", both,
     "The house whose generation blocks hold the record; the branch step never moves it."},
    {"persons", "away", both,
     "1: the person left the house (married or adopted out, sent into service, a divorced husband who is not a "
     "repeat record) and was not "
     "matched as the natal record of an incoming spouse; 0 otherwise."},
    {"persons", "natal_house", both,
     "For an incoming spouse linked to a natal record: the house of birth (the natal record's `home_house`). 0 in "
     "persons.csv, NULL in the database, when none."},
    {"persons", "went_to", both,
     "For a natal record (a child who left and was matched): the house the person went to (the incoming record's "
     "`home_house`). 0 in persons.csv, NULL in the database, when none."},
    {"persons", "natal_person", both,
     "For an incoming spouse linked to a natal record: that record's index. 0 in persons.csv, NULL in the database, "
     "when none."},
    {"persons", "person", database,
     "The standing record of the record's person: the number families, children, parents and the register use "
     "for the person. Equal to `id` on the standing record itself; a repeat record names the person it repeats."},
    {"persons", "alive", database,
     "1: the person (read from the standing record) is alive on Today, `sample.today`: the death lies after it. "
     "0: died on or before Today. NULL for a person known only by divorce records."},

    // houses.csv and the table houses
    {"houses", "index", file, "The house's index, 1 to HouseCount: the number every other column names the house by."},
    {"houses", "id", database, "The house's index, as `index` of houses.csv."},
    {"houses", "surname", both, "Family name of the house (家名), at most 10 bytes."},
    {"houses", "postal_code", both, "Postal code: three digits, -, four digits."},
    {"houses", "phone", both, "Telephone number: three digits, -, three digits, -, four digits."},
    {"houses", "address2", both,
     "Second line of the address (住所2). The first line, which every house shares, is the main window's address "
     "box (the batch tool: 東京都中野区) and is not stored."},
    {"houses", "occupation", both, "Occupation code 1 to 10, see the table occupations."},
    {"houses", "district", both, "District code 1 to 9 (the generation gives 1 to 5), see the table districts."},
    {"houses", "category", both,
     "Category code (区分): the district code, -, and the house's running number within the district."},
    {"houses", "remark", both, "大本家 for a founding house, 本家 for a house made by the branch step."},
    {"houses", "name_holder", both,
     "The person the house is named after, its current head (a persons index). 0 in houses.csv when none; NULL in "
     "the database when none or when it names a record outside the sample (left from an earlier run in the "
     "window)."},
    {"houses", "main_house", both,
     "The house this one branched from. 0 in houses.csv, NULL in the database, for a founding house."},
    {"houses", "branch_count", both,
     "Number of branch houses descending from this one at any depth; -1: not counted (the run counts them only "
     "below 10 000 houses)."},
    {"houses", "intellect", both, "Standing score 知力 (intellect)."},
    {"houses", "wealth", both, "Standing score 財力 (wealth)."},
    {"houses", "strength", both, "Standing score 腕力 (strength)."},
    {"houses", "block_starts", both,
     "The first record index of each generation block, each followed by a comma (12,57,). See the block lists."},
    {"houses", "block_ends", both,
     "The last record index of each closed block, in the same form. A block the run left open (only when a full "
     "table cut it short) has a start and no end."},
    {"houses", "branch_depth", both,
     "Working field of the window: the house's depth below its founding house when a branch list or chart was "
     "last built; 0 in a sample written by the batch tool."},
    {"houses", "chart_mark", both,
     "Working field of the chart text: 1 on each house visited while one was built; 0 otherwise."},

    // families.csv and the table families
    {"families", "family", both,
     "The family's number, 1 …: one family per generation block that holds a husband or a wife, house by house, "
     "each house's blocks in order."},
    {"families", "house", both, "The house whose block the family is."},
    {"families", "husband", both,
     "The husband's person (a standing record, see `persons.person`): the block's first record when it is a man. "
     "0 in families.csv, NULL in the database, when the block has none."},
    {"families", "wife", both,
     "The wife's person (a standing record): the block's second record when it is a woman. 0 in families.csv, NULL "
     "in the database, when the block has none."},
    {"families", "married", both,
     "The marriage date: `married` of the husband's record in the block, else of the wife's (also when the "
     "husband's record was matched as a natal record, which then holds the other house's wedding). Empty in "
     "families.csv, "
     "NULL in the database, when neither is set."},
    {"families", "ended", both,
     "When the marriage ended: the divorce date for 離別, the first death of the partners for 死別. Empty in "
     "families.csv, NULL in the database, while it lasts."},
    {"families", "end", both,
     "How it ended: 離別 (divorced: a partner's record in the block has the remark 離別), 死別 (a partner died on or "
     "before Today), empty in families.csv and NULL in the database while the partners are alive on Today."},

    // children.csv and the table children
    {"children", "family", both, "The family (families.family) the child was born to."},
    {"children", "child", both, "The child's person (a standing record, see `persons.person`)."},
    {"children", "order", both,
     "1 for the family's first child, then on in the order of birth. ORDER is a word of SQL: write \"order\" in "
     "double quotes in a query."},

    // the view parents
    {"offspring", "parent", database,
     "A parent's person (`families.husband` or `families.wife`); the table is kept in order of (parent, child), so "
     "a person's children are one range of its key."},
    {"offspring", "child", database, "A child of that parent in any of the parent's families (`children.child`)."},
    {"parents", "person", database, "A child's person (`children.child`)."},
    {"parents", "father", database, "The husband of the child's family; NULL when the family has none."},
    {"parents", "mother", database, "The wife of the child's family; NULL when the family has none."},

    // the table same_person
    {"same_person", "id", database,
     "A record that shows a person again: a repeat record (々), an heir's copy heading the next block, a branch "
     "founder's record in the new house, one record of a spouse and natal-record pair; every record that is not "
     "its person's lowest."},
    {"same_person", "person", database, "The person's lowest record."},

    // the table life_record
    {"life_record", "id", database,
     "A person's lowest record, listed when the person's life dates are another record's."},
    {"life_record", "record", database,
     "The record whose life dates count (the standing record, `persons.person`); NULL for a person known only by "
     "divorce records."},

    // the table deaths
    {"deaths", "death", database,
     "The date of death of a person with a life of their own (every standing record but a divorced partner's), "
     "planned for those alive on Today; the table is kept in this order, so a range of dates is a range of its "
     "key."},
    {"deaths", "person", database, "The person: the standing record (`persons.person`)."},

    // the view register
    {"register", "id", database, "The person's lowest record."},
    {"register", "record", database,
     "The record the register enters: the person's standing record (`persons.person`). The view lists each person "
     "who died on or before Today (`sample.today`) once, in order of death, then of this record."},
    {"register", "name", database, "Given name of the record."},
    {"register", "surname", database, "Surname of the record's house."},
    {"register", "sex", database, "男 or 女."},
    {"register", "kaimyou", database, "Posthumous name (戒名)."},
    {"register", "death", database, "Death date, from deaths: a filter on it is a search of that table's key."},
    {"register", "death_age", database, "Age at death (享年), as `persons.death_age`."},
    {"register", "house", database, "The house the record is listed under."},

    // lookup tables
    {"occupations", "id", database, "Occupation code, `houses.occupation`."},
    {"occupations", "name", database, "1 百姓, 2 漁師, 3 足軽, 4 商家, 5 小作, 6 名主, 7 武将, 8 医者, 9 坊主, 10 地主."},
    {"districts", "id", database, "District code, `houses.district`."},
    {"districts", "name", database, "1 関ヶ原, 2 川中島, 3 桶狭間, 4 長久手, 5 賤ヶ岳, 6 to 9 ？ (unused)."},

    // the table sample: its settings follow
    {"sample", "version", database, "Version of the program that wrote the database."},
    {"sample", "seed", database,
     "The random generator's seed as --seed takes it (a decimal text), also the clock's for a run without --seed "
     "and for a sample made in the window; NULL only for tables no run filled."},
    {"sample", "today", database,
     "Today of the sample, YYYY-MM-DD: every test of whether something has happened yet compares with it."},
};

// Opens with the remaining columns of the table sample, so that its entries stay together although
// they come from three places; rows for other tables have to come after these. The years given for
// the memorial services follow the traditional count, in which the death itself is the first: 三回忌
// comes 3 - 1 = 2 years after it, so a death in 1850 has it in 1852, and 七回忌 comes 6 years after
// it, in 1856. 一周忌 is the exception, a full year after the death.
constexpr Row kAfter[] = {
    {"sample", "houses", database, "Houses in use: rows of houses."},
    {"sample", "persons", database, "Person records in use: rows of persons (the summary's persons)."},
    {"sample", "people", database, "Persons by the one-person rule: standing records."},
    {"sample", "families", database, "Rows of families."},
    {"sample", "deceased", database, "People who died on or before Today: rows of register."},
    {"sample", "living", database, "People alive on Today."},
    {"sample", "extinct", database, "Houses whose line has died out (断絶) as the run left them."},
    {"sample", "surviving", database, "Houses whose line continues into the present (存続家)."},
    {"sample", "capacity_full", database, "1: the person or house table filled and cut the run short; 0 otherwise."},

    {"columns", "table", database, "A table or view of the database. TABLE is a word of SQL: write \"table\"."},
    {"columns", "column", database, "One of its columns."},
    {"columns", "description", database, "What the column holds, as the data dictionary says it."},

    // the --register file
    {"--register", "house", file, "The house the person is listed under."},
    {"--register", "house_label", file, "The house's surname, the given name of its name holder, then 家."},
    {"--register", "person", file, "The record the register enters: the person's standing record (`persons.person`)."},
    {"--register", "name", file, "Given name."},
    {"--register", "sex", file, "男 or 女."},
    {"--register", "kaimyou", file, "Posthumous name (戒名)."},
    {"--register", "death", file, "Death date, on or before Today."},
    {"--register", "death_wareki", file, "The death date in the era calendar (和暦), for example 天保7年6月29日."},
    {"--register", "death_age", file, "Age at death (享年), as `persons.death_age`."},
    {"--register", "relation", file, "Relationship within the house (続柄), as `persons.relation`."},
    {"--register", "remark", file, "Remark (備考), as `persons.remark`."},

    // the --memorial file
    {"--memorial", "date", file,
     "Date of the service in the year asked for: the month and day of the death (29 February falls on 28 February "
     "in a common year)."},
    {"--memorial", "memorial", file,
     "The service: 一周忌 (1 year after the death), 三回忌 (2), 七回忌 (6), 十三回忌 (12), 十七回忌 (16), 二十三回忌 "
     "(22), 二十七回忌 (26), 三十三回忌 (32), 五十回忌 (49)."},
    {"--memorial", "house", file, "The house the person is listed under."},
    {"--memorial", "house_label", file, "The house's surname, the given name of its name holder, then 家."},
    {"--memorial", "address", file, "The first address line followed by the house's `address2`."},
    {"--memorial", "phone", file, "The house's telephone number."},
    {"--memorial", "person", file, "The person's standing record, as in the register."},
    {"--memorial", "name", file, "Given name."},
    {"--memorial", "kaimyou", file, "Posthumous name (戒名)."},
    {"--memorial", "death", file, "Death date."},
};

// A setting as the sample records it: what --set takes to make the same sample again.
std::string setting_description(const BoxSpec& b) {
  // The first literal is wrapped in std::string because + cannot join two plain character
  // pointers; from there on each + appends to a string. The choice of window needs its
  // parentheses, since + binds tighter than ?: and the whole text so far would otherwise be taken
  // as the condition. This opening is shared by both endings below, and it ends in a colon and a
  // space so that either can follow directly.
  std::string t = std::string("As typed into the box 「") + b.caption + "」 (" +
                  (b.on_main_window ? "main window" : "detail settings") + ") or given to --set " + b.setting + ": ";
  // The view makes == compare the characters; between two plain pointers it would compare
  // addresses. The test hangs on the exact spelling of the setting, so if it is renamed in
  // box_specs() without a change here, its description silently falls through to the general
  // ending with lo, hi and fallback.
  if (std::string_view(b.setting) == "SurnameLimit") {
    // The upper end depends on how many surnames were loaded, so it is given in words and not as a
    // number from the BoxSpec. With 500 surnames loaded the range is 0 to 499, and an entry of 500
    // reads as 499.
    return t + "surnames are drawn from the first N of the dictionary; 0 to the surnames loaded minus 1, anything "
               "else reads as that. The window's box shows one more after a run.";
  }
  // The general ending takes its numbers from the BoxSpec, so a changed range or fallback shows up
  // here without an edit. A setting with lo 1, hi 20 and fallback 5 would read "1 to 20, anything
  // else reads as 5." Both ends are described as accepted values, and an entry outside them is
  // replaced by the fallback, not moved to the nearer end.
  return t + std::to_string(b.lo) + " to " + std::to_string(b.hi) + ", anything else reads as " +
         std::to_string(b.fallback) + ".";
}

}  // namespace

// Returns a reference to one list shared by all callers, which stays valid until the program's
// static objects are destroyed. It is const, so a caller that wants to filter or reorder the
// entries has to work on a copy of its own.
const std::vector<ColumnDoc>& column_docs() {
  // The lambda is called on the spot and its result initialises the static, so the list is built
  // once, on the first call. The language makes other threads that arrive meanwhile wait for it,
  // and if building throws, the next call tries again. Being local, the static also puts off the
  // call of box_specs() until the dictionary is first asked for.
  static const std::vector<ColumnDoc> docs = [] {
    std::vector<ColumnDoc> d;
    // The order of the three loops matters: this one ends with the first sample rows, the next
    // adds the settings to them, and the last begins with the rest of that table.
    for (const Row& r : kBefore) d.push_back({r.table, r.column, r.in, r.description});
    // The column takes the setting's own name, the one given to --set, so SurnameLimit is
    // described as the column SurnameLimit of the table sample. A setting added to box_specs()
    // gets its entry here without a new row. These entries are marked database, as no CSV file
    // lists the settings.
    for (const BoxSpec& b : box_specs()) d.push_back({"sample", b.setting, database, setting_description(b)});
    for (const Row& r : kAfter) d.push_back({r.table, r.column, r.in, r.description});
    return d;
  }();
  return docs;
}

}  // namespace duz
