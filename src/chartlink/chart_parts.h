// How the house chart text is written, as against what it holds (chart_text.cpp): the document's
// buffer, and the house blocks of a line written in a few parts at once. The line is cut into runs
// of consecutive houses of about equal numbers of members; each run is written by a thread of its
// own into buffers of its own, the records its blocks read fetched ahead of the writing, and the
// runs are joined in line order, so the document is the one a single pass would write.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/parallel.h"
#include "platform/zenkaku.h"
#include "population/house_index.h"
#include "population/sample.h"

namespace duz {

// The document's buffer: a string reserved ahead (reserved pages that are never written cost
// nothing), with the full-width conversion's common case, a name that is all double-byte
// already, copied as it stands.
class TextOut {
 public:
  void put(std::string_view s) { buf_.append(s); }
  void crlf() { buf_.append("\r\n", 2); }
  void line(std::string_view s) {
    buf_.append(s);
    buf_.append("\r\n", 2);
  }
  void number_line(int64_t v) {
    char tmp[24];
    char* end = std::to_chars(tmp, tmp + 22, v).ptr;
    end[0] = '\r';
    end[1] = '\n';
    buf_.append(tmp, static_cast<std::size_t>(end + 2 - tmp));
  }
  void put_zenkaku(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_double_byte_lead(static_cast<unsigned char>(s[i]))) i += 2;
    if (i >= s.size()) return put(s);
    append_zenkaku(buf_, s);
  }
  // Room for n bytes. A large document is written into fresh memory page by page: huge pages
  // make that a few dozen faults instead of thousands.
  void reserve(std::size_t n);
  std::size_t size() const { return buf_.size(); }
  std::string_view view() const { return buf_; }
  std::string take() { return std::move(buf_); }

 private:
  static bool is_double_byte_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
  std::string buf_;
};

// The texts that describe the linked houses named by a run of house blocks, written before the
// blocks: per natal or went-to entry, in the order the entries are written, its house's three
// texts (HouseBlockWriter::linked_label, linked_category, linked_contact).
class LinkedTexts {
 public:
  struct Texts {
    std::string_view label, category, contact;
  };
  // The texts of the next entry.
  Texts next() {
    const std::string_view all = text_.view();
    const std::size_t* mark = &marks_[3 * next_++];
    return {all.substr(mark[0], mark[1] - mark[0]), all.substr(mark[1], mark[2] - mark[1]),
            all.substr(mark[2], mark[3] - mark[2])};
  }

 private:
  friend class LineParts;
  TextOut text_;
  std::vector<std::size_t> marks_;  // where each text starts, and the end of the last
  std::size_t next_ = 0;
};

// What the parts ask of the document's rules. Called from several threads at once.
class HouseBlockWriter {
 public:
  // Appends the house block of house h at depth `level`, its house record at ChartPos
  // start_halves / 2; its natal and went-to entries take their houses' texts from `linked` in turn.
  virtual void write_memo(TextOut& out, int32_t level, int32_t h, int64_t start_halves, LinkedTexts& linked) const = 0;
  // Appends the houses that the natal entries, then the went-to entries, of house h's block name.
  virtual void linked_houses(int32_t h, std::vector<int32_t>& into) const = 0;
  // The texts of an entry that describe its linked house x: the label line, the category line,
  // and the phone, address and first-member name lines.
  virtual void linked_label(TextOut& out, int32_t x) const = 0;
  virtual void linked_category(TextOut& out, int32_t x) const = 0;
  virtual void linked_contact(TextOut& out, int32_t x) const = 0;
  // The person the first-member name of house x names (0 when the house has none).
  virtual int32_t first_member(int32_t x) const = 0;

 protected:
  ~HouseBlockWriter() = default;
};

// A line of houses cut into parts: line[first … last) per part, of about equal numbers of members
// (one part per 128, at most one per hardware thread). Keeps references to its arguments.
class LineParts {
 public:
  LineParts(const Sample& s, const MemberIndex& members, std::span<const int32_t> line);

  // Calls f(k) for every house line[k], the parts at once.
  template <class F>
  void each_house(F&& f) const {
    run_ranges(bounds_, [&](std::size_t, std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) f(k);
    });
  }

  // Appends the blocks of the whole line to out in line order: house line[k] at depth levels[k],
  // its house record at ChartPos starts[k] / 2.
  void write(const HouseBlockWriter& rules, std::span<const int32_t> levels, std::span<const int64_t> starts,
             TextOut& out) const;

 private:
  struct Part;
  void write_part(const HouseBlockWriter& rules, Part& part, std::span<const int32_t> levels,
                  std::span<const int64_t> starts) const;
  void prepare_links(const HouseBlockWriter& rules, Part& part) const;
  void fetch_ahead(std::size_t k, const Part& part) const;

  const Sample s_;
  const MemberIndex& members_;
  std::span<const int32_t> line_;
  std::vector<std::size_t> bounds_;  // part i: line_[bounds_[i] … bounds_[i + 1])
};

}  // namespace duz
