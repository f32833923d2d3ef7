#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// The numbers of an article list as its user's spreadsheet wrote them: one decimal mark for the
// whole list, the other mark (and blanks, apostrophes) grouping the thousands.
enum class DecimalMark { Point, Comma };

// Decides the mark from the list's numbers: "2,5", "0,125" and "1.234,5" count for the comma;
// "2.5" and "1,234.5" for the point; "1,234" tells nothing. The point where nothing tells.
class DecimalMarkVote {
  public:
    void add(std::string_view cell);
    DecimalMark decided() const { return comma_ > point_ ? DecimalMark::Comma : DecimalMark::Point; }

  private:
    std::size_t comma_ = 0;
    std::size_t point_ = 0;
};

// The cell's number; nothing when it holds none, or a number past a thousand billion. A currency
// sign before or after it is left aside ("2,50 €").
std::optional<double> ListNumber(std::string_view cell, DecimalMark mark);

}  // namespace tallivo
