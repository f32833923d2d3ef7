#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallivo {

// What one sheet's XML comes to, counted piece by piece as it is inflated, in place: its
// bytes, its rows, and whether it ends as a sheet does.
class SheetTally {
  public:
    void take(const unsigned char* data, std::size_t size);

    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t rows() const { return rows_; }
    bool ended() const { return std::string_view(tail_, tailSize_) == kSheetEnd; }

  private:
    static constexpr std::string_view kRowEnd = "</row>";
    static constexpr std::string_view kSheetEnd = "</worksheet>";

    std::uint64_t bytes_ = 0;
    std::uint64_t rows_ = 0;
    // The last bytes taken, as many as a sheet's end has: that end, or a row's end split
    // between two pieces.
    char tail_[kSheetEnd.size()] = {};
    std::size_t tailSize_ = 0;
};

}  // namespace tallivo
