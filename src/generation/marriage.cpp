/*
 * Produces the children of a couple, with the remarriages that come between births, and decides
 * what becomes of each child. make_sisonn walks through the planned births: it tests both partners
 * against g.NextBirth, replaces an unfit one in a new block when allowed, then writes the child
 * and passes it to son_fate or daughter_fate. These share a LineState, which holds the heir found
 * so far, the counts of sons and daughters, and the wealth still to be given away. Each record is
 * filled in completely before PersonCount moves past it.
 */
#include "generation/marriage.h"

#include <string>

#include "generation/capacity.h"
#include "generation/given_names.h"
#include "generation/life_dates.h"
#include "generation/spouses.h"
#include "generation/texts.h"

namespace duz {
namespace {

void set_fate(TDateRec2& k, const std::string& remark, std::uint8_t away = 0) {
  k.remark = remark;
  k.away = away;
}

// A child old enough at present (strictly above `age`) leaves with `remark` (away 1 when `away`);
// a younger one is still "家族".
void leaves_if_older(TDateRec2& k, int32_t present_age, int32_t age, const std::string& remark, bool away) {
  if (present_age > age) {
    set_fate(k, remark, away ? 1 : 0);
  } else {
    set_fate(k, words::kFamily);
  }
}

void son_fate(Store& s, const TDateRec& house, int32_t index, TDateRec2& k, int32_t present_age, LineState& st) {
  // This is the age the child will reach at death, not the age at present, so the whole life is
  // already known when the fate is chosen.
  const int32_t age = k.death_age;
  if (age >= 18) {
    const int32_t r = s.R(100);
    if (r <= s.settings.HeirSonPct && st.heir == 0) {
      set_fate(k, words::kHeir);
      st.heir = index;
      return;
    }
  }
  if (age < 18) return set_fate(k, words::kDiedYoung);
  if (house.wealth > 50) {
    // W starts as the house's wealth and pays for those who leave. With wealth 80 and an heir
    // already found, two sons found branches (80, 65, 50), and the third finds W no longer above
    // 50 and falls to the tests below.
    if (st.W > 50) {
      // A second or later son takes the place when the draw above has left the house without an
      // heir. The caller must have counted this son in st.sons already.
      if (st.heir == 0 && st.sons > 1) {
        set_fate(k, words::kHeir);
        st.heir = index;
      } else {
        leaves_if_older(k, present_age, 18, words::kBranch, false);
        st.W -= 15;
      }
    } else if (house.intellect > 70) {
      if (s.R(100) < 70) {
        leaves_if_older(k, present_age, 18, words::kIndependent, false);
      } else {
        leaves_if_older(k, present_age, 18, words::kAdoptedOut, true);
      }
    } else {
      set_fate(k, words::kDependant, 1);
    }
    return;
  }
  // The second draw is made only when the sum exceeds 100, so the scores of the house also decide
  // how many numbers are used.
  if (house.intellect + house.strength > 100 && s.R(100) < 50) {
    leaves_if_older(k, present_age, 18, words::kBranch, false);
  } else if (house.intellect > 60) {
    leaves_if_older(k, present_age, 18, words::kIndependent, false);
  } else if (st.heir == 0 && st.sons > 1 && age > 25) {
    set_fate(k, words::kHeir);
    st.heir = index;
  } else {
    leaves_if_older(k, present_age, 10, words::kService, true);
  }
}

void daughter_fate(Store& s, const TDateRec& house, int32_t index, TDateRec2& k, int32_t present_age,
                   LineState& st) {
  const int32_t age = k.death_age;
  if (age >= 18) {
    const int32_t r = s.R(100);
    // The heir's place is shared with the sons: the first child of either sex to qualify takes it,
    // and later ones find st.heir set.
    if (r <= s.settings.HeirDaughterPct && st.heir == 0) {
      set_fate(k, words::kHeir);
      st.heir = index;
      return;
    }
  }
  if (age < 18) return set_fate(k, words::kDiedYoung);
  if (house.wealth > 60) {
    if (st.W > 50) {
      if (st.heir == 0 && st.daughters > 1) {
        set_fate(k, words::kHeir);
        st.heir = index;
      } else {
        leaves_if_older(k, present_age, 15, words::kMarriedOut, true);
        // A daughter who marries out costs 10, taken from the same W as the branches of her
        // brothers. The sum is taken off even when she is still too young to have left.
        st.W -= 10;
      }
    } else if (house.intellect > 20) {
      leaves_if_older(k, present_age, 15, words::kMarriedOut, true);
    } else {
      leaves_if_older(k, present_age, 25, words::kUnmarried, true);
    }
    return;
  }
  if (house.intellect + house.strength > 160 && s.R(100) < 20) {
    leaves_if_older(k, present_age, 18, words::kIndependent, false);
  } else if (house.intellect > 30) {
    leaves_if_older(k, present_age, 15, words::kMarriedOut, true);
  } else if (st.heir == 0 && st.daughters > 1 && age > 25) {
    set_fate(k, words::kHeir);
    st.heir = index;
  } else {
    leaves_if_older(k, present_age, 10, words::kService, true);
  }
}

// A fitness test of one partner for the child due on NextBirth (in the year due_year).
bool fit_for(const GenState& g, int32_t due_year, const TDateRec2& partner, int32_t partner_year, int32_t limit,
             bool last_planned, TDateTime today) {
  // A partner must outlive the due date. Being over the age limit counts against a living partner
  // only while more births are planned and that partner died before the present.
  return g.NextBirth < partner.death && (due_year - partner_year <= limit || last_planned || partner.death >= today);
}

void fate_of(Store& s, int32_t house, int32_t k, int32_t present_age, LineState& st) {
  TDateRec2& child = s.Persons[k];
  const TDateRec& h = s.Houses[static_cast<std::size_t>(house)];
  if (child.sex == Sex::male) {
    son_fate(s, h, k, child, present_age, st);
  } else {
    daughter_fate(s, h, k, child, present_age, st);
  }
}

// The difference of calendar years, not of full years lived: a birth in December counts as 1 from
// the next January.
int32_t years_between(TDateTime later, TDateTime birth) { return calendar_year(later) - calendar_year(birth); }

}  // namespace

void decide_fate(Store& s, int32_t house, int32_t k, LineState& st) {
  fate_of(s, house, k, calendar_year(s.Today) - calendar_year(s.Persons[k].birth), st);
}

int32_t make_sisonn(Store& s, RunHost& host, int32_t house) {
  GenState& g = s.gen;
  const Settings& set = s.settings;
  PersonTable& P = s.Persons;
  TDateRec& H = s.Houses[static_cast<std::size_t>(house)];
  const TDateTime today = s.Today;
  const int32_t cap = s.person_capacity();
  const int32_t score_sum = H.intellect + H.wealth + H.strength;
  const int32_t today_year = calendar_year(today);

  // base is the slot after the current couple, so base − 2 is the husband and base − 1 the wife.
  // It stays put while children are added and moves only when a remarriage makes a new couple.
  int32_t base = s.PersonCount;
  int32_t wife_year = calendar_year(P[base - 1].birth);
  int32_t husband_year = calendar_year(P[base - 2].birth);
  LineState st;
  st.W = H.wealth;
  // The counters are raised before use and printed less one, so the first replacement reads as
  // number 2. A new partner sets the other side's counter back, since that partner's own marriages
  // are counted afresh.
  int32_t wife_no = 2, husband_no = 2, remarriages = 0;
  // Both draws are made once per call, so the willingness to remarry stays the same for all
  // planned births.
  const bool male_may_remarry = s.R(100) + 1 < set.MaleRemarryPct;
  const bool female_may_remarry = s.R(100) + 1 < set.FemaleRemarryPct;
  std::string ordinal_scratch;
  // The stand-in for a continuation record that would lie past the table's last slot; such a
  // remarriage is never committed (the table is full), but its steps still run in order.
  TDateRec2 beyond_table{};

  // i counts planned births, not children born. A turn in which the couple is unfit or the date
  // lies in the future still uses up one of them.
  for (int32_t i = 1; i <= g.ChildCount; ++i) {
    const bool last_planned = i >= g.ChildCount;
    const int32_t due_year = calendar_year(g.NextBirth);
    bool wife_fit = fit_for(g, due_year, P[base - 1], wife_year, g.BirthLimit, last_planned, today);
    bool husband_fit = fit_for(g, due_year, P[base - 2], husband_year, g.HusbandLimit, last_planned, today);

    // The husband takes a new wife.
    if (!wife_fit && husband_fit && male_may_remarry) {
      // The loop repeats while the new wife dies before the child now due, so one planned birth
      // can see several wives.
      for (;;) {
        ++remarriages;
        if (remarriages > set.MaxRemarriages) break;
        // The old block is closed before the next one is opened. The name cache accepts at most
        // one open block and otherwise falls back to the slow scan.
        H.block_ends.push_back(s.PersonCount - 1);
        ++wife_no;
        TDateRec2& w = P[base - 1];
        if (g.NextBirth >= w.death) {
          w.remark = words::kWidowed;
        } else {
          w.remark = words::kDivorced;
          // The divorce is recorded as her date of death, and the next wedding is counted from
          // that field, 365 to 1432 days later.
          w.death = g.NextBirth;
          w.death_age = years_between(g.NextBirth, w.birth);
        }
        w.away = 0;

        const int32_t c = s.PersonCount;
        P[c] = P[base - 2];
        P[c].name = words::kRepeatName;
        P[c].house = P[c].home_house = house;
        H.block_starts.push_back(c);
        int32_t Y = calendar_year(one_year_later(P[c].birth) + s.R(10) - 2);
        if (!commit_person(s, host)) return -1;

        const int32_t n = s.PersonCount;
        TDateRec2& N = P[n];
        TextBuilder relation;
        relation << g.CurMaleName.view() << words::kNo << (wife_no - 1) << words::kNthWife;
        // make_oya fills the same slot again on each try, with a year five later, until the
        // bride's age at the wedding is within the limit drawn for her.
        do {
          make_oya(s, house, Y, Sex::female, relation.view(), words::kFromOtherHouse);
          N.married = w.death + 365 + s.R(1068);
          N.marriage_age = years_between(N.married, N.birth);
          Y = clamp_year(static_cast<int64_t>(Y) + 5);
          // This call also moves g.NextBirth to a date after the new wedding, so the tests below
          // use the new date.
          g.BirthLimit = get_syussann_genkai(s, n, N.married);
        } while (N.marriage_age > g.BirthLimit);
        wife_year = calendar_year(N.birth);
        husband_no = 2;
        if (N.death < N.married) {
          // The death moves to a random day one to three calendar years after the wedding: for a
          // wedding in 1900, in 1901 to 1903.
          N.death = make_sniti(s, static_cast<int64_t>(calendar_year(N.married)) + 1 + s.R(3));
          N.death_age = years_between(N.death, N.birth);
        }

        TDateRec2& C = P[c];
        C.married = N.married;
        C.marriage_age = years_between(C.married, C.birth);
        TextBuilder remark;
        remark << (wife_no - 1) << words::kTakesWifeOpen << N.name.view() << words::kTakesWifeClose;
        C.remark = remark.view();
        C.away = 0;
        // A husband now past his limit becomes unfit, and if his new wife is fit, the branch below
        // may replace him in the same turn.
        if (C.marriage_age > g.HusbandLimit) husband_fit = false;
        if (N.death > g.NextBirth) wife_fit = true;
        if (!commit_person(s, host)) return -1;
        base = s.PersonCount;
        if (wife_fit) break;
      }
    }

    // The wife takes a new husband.
    if (wife_fit && !husband_fit && female_may_remarry) {
      ++remarriages;
      // Unlike the break in the loop above, this one ends the planned births altogether. The block
      // was not closed yet, so the end pushed after the loop closes it.
      if (remarriages > set.MaxRemarriages) break;
      H.block_ends.push_back(s.PersonCount - 1);
      ++husband_no;
      TDateRec2& h = P[base - 2];
      if (g.NextBirth >= h.death) {
        h.remark = words::kWidowed;
        h.away = 0;
      } else {
        h.remark = words::kDivorced;
        h.death = g.NextBirth;
        h.death_age = years_between(g.NextBirth, h.birth);
        // A divorced husband may be matched as a natal record, but not a repeat record of him: a
        // match would overwrite the copy's marriage in this house with the other house's and hand
        // the mark "々" to the incoming man as his given name.
        h.away = h.name.view() == words::kRepeatName ? 0 : 1;
      }

      // The wife's copy goes one slot beyond the new husband, which keeps the husband first in the
      // block. Neither record counts until PersonCount moves by two.
      const int32_t d = s.PersonCount + 1;
      TDateRec2& D = d <= cap ? P[d] : beyond_table;
      D = P[base - 1];
      D.name = words::kRepeatName;
      D.house = D.home_house = house;
      H.block_starts.push_back(s.PersonCount);
      int32_t Y = calendar_year(one_year_later(D.birth) - s.R(10) - 2);

      const int32_t m = s.PersonCount;
      TDateRec2& M = P[m];
      TextBuilder relation;
      relation << g.CurFemaleName.view() << words::kNo << (husband_no - 1) << words::kNthHusband;
      do {
        make_oya(s, house, Y, Sex::male, relation.view(), words::kFromOtherHouse);
        M.married = h.death + 365 + s.R(1068);
        M.marriage_age = years_between(M.married, M.birth);
        Y = clamp_year(static_cast<int64_t>(Y) + 5);
      } while (M.marriage_age > g.HusbandLimit);
      husband_year = calendar_year(M.birth);
      // The relation text of later children is built from this name, so it must be that of their
      // father.
      g.CurMaleName = M.name;
      make_ie_name(s, house, m);
      wife_no = 2;
      if (M.death < M.married) {
        M.death = make_sniti(s, static_cast<int64_t>(calendar_year(M.married)) + 1 + s.R(3));
        M.death_age = years_between(M.death, M.birth);
      }

      D.married = M.married;
      D.marriage_age = years_between(D.married, D.birth);
      TextBuilder remark;
      remark << (husband_no - 1) << words::kTakesHusbandOpen << M.name.view() << words::kTakesHusbandClose;
      D.remark = remark.view();
      D.away = 0;
      if (M.death > g.NextBirth) husband_fit = true;
      // The wife is the same woman, so BirthLimit and BirthSpread stay as drawn, and only the next
      // birth is counted anew from this wedding.
      g.NextBirth = M.married + 365 + s.R(1095);
      if (s.PersonCount > cap - 2) {
        table_short(s, host);
        return -1;
      }
      s.PersonCount += 2;
      base = s.PersonCount;
    }

    // Child i is born only to a fit couple, and only up to the present.
    if (!(wife_fit && husband_fit && g.NextBirth <= today)) continue;
    const int32_t k = s.PersonCount;
    TDateRec2& K = P[k];
    const Sex sex = s.R(2) == 0 ? Sex::male : Sex::female;
    K.sex = sex;
    TextBuilder relation;
    relation << g.CurMaleName.view() << words::kNo
             << (sex == Sex::male ? words::son_ordinal(s.dict, ++st.sons, ordinal_scratch)
                                  : words::daughter_ordinal(s.dict, ++st.daughters, ordinal_scratch));
    K.house = house;
    K.birth = g.NextBirth;
    // The next birth follows after at least 455 days: with a spread of 730, after 455 to 1184.
    g.NextBirth = g.NextBirth + 455 + s.R(g.BirthSpread);
    // The birth must be set by now, since it picks the age group of names. This slot is not below
    // PersonCount yet, so whatever name it held is not compared.
    K.name = get_nama(s, house, sex, K.birth).view();
    K.relation = relation.view();
    const int32_t birth_year = calendar_year(K.birth);
    const int32_t rate = birth_year < 1955 ? set.ChildSurvivalOldPct : set.ChildSurvivalModernPct;
    // A child who survives dies at 20 to 79, any other at 0 to 19.
    const int32_t age = s.R(100) <= rate ? 20 + s.R(60) : s.R(20);
    K.death_age = age;
    K.death = make_sniti(s, static_cast<int64_t>(birth_year) + age);
    if (K.death < K.birth) {
      // Only a child who dies in its year of birth can draw a day before its birth: the same
      // offset from 1 January is then counted on from the birth, within the rest of that year.
      const TDateTime jan1 = encode_date(birth_year, 1, 1);
      const TDateTime dec31 = encode_date(birth_year, 12, 31);
      const int64_t offset = static_cast<int64_t>(K.death - jan1);
      // The count includes the day of birth, so it is at least 1 and the remainder is defined.
      // Born on 10 December, rest is 22, and an offset of 100 gives 12, a death on 22 December.
      const int64_t rest = static_cast<int64_t>(dec31 - K.birth) + 1;
      K.death = K.birth + static_cast<TDateTime>(offset % rest);
    }
    TextBuilder seed;
    seed << sex_text(sex) << age << score_sum;
    // A temporary text of sex, age and score sum, which Composer::child overwrites when the block
    // is among those it names.
    K.kaimyou = seed.view();
    K.home_house = house;
    // The fate depends on the sex, the age at death and the raised count of sons or daughters, so
    // it comes after all of these.
    fate_of(s, house, k, today_year - birth_year, st);
    if (!commit_person(s, host)) return -1;
  }

  H.block_ends.push_back(s.PersonCount - 1);
  // No heir gives −1, as a full table does. An heir born less than 15 calendar years ago is
  // returned as a negative index, so make_kodomo ends the line there too.
  if (st.heir == 0) return -1;
  TDateRec2& heir = P[st.heir];
  if (today_year - calendar_year(heir.birth) >= 15) return st.heir;
  heir.remark = words::kNextHead;
  heir.away = 0;
  return -st.heir;
}

}  // namespace duz
