/*
 * Counts a sheet's XML piece by piece: take() adds each piece's bytes and the row ends within it
 * or across its seam with the piece before, then keeps the last twelve bytes taken for ended() to
 * compare with the sheet's end.
 */
#include "polling/core/sheet_tally.h"

#include <algorithm>
#include <cstring>

namespace tallivo {

void SheetTally::take(const unsigned char* data, std::size_t size) {
    const std::string_view piece(reinterpret_cast<const char*>(data), size);
    bytes_ += size;
    // Too short to hold a row's end, either side of the seam: one found across it is split.
    constexpr std::size_t kShort = kRowEnd.size() - 1;
    // Five bytes each side: a six-byte row end found here must cross the seam, so it is never
    // counted twice.
    char seam[2 * kShort];
    const std::size_t before = std::min(tailSize_, kShort);
    const std::size_t after = std::min(size, kShort);
    std::memcpy(seam, tail_ + tailSize_ - before, before);
    std::memcpy(seam + before, data, after);
    if (std::string_view(seam, before + after).find(kRowEnd) != std::string_view::npos) ++rows_;
    for (std::size_t at = piece.find(kRowEnd); at != std::string_view::npos;
         at = piece.find(kRowEnd, at + kRowEnd.size()))
        ++rows_;

    if (size >= kSheetEnd.size()) {
        std::memcpy(tail_, data + size - kSheetEnd.size(), kSheetEnd.size());
        tailSize_ = kSheetEnd.size();
        return;
    }
    // A piece shorter than twelve bytes tops up the old tail: 4 new bytes keep the old tail's last
    // 8.
    const std::size_t kept = std::min(tailSize_, kSheetEnd.size() - size);
    std::memmove(tail_, tail_ + tailSize_ - kept, kept);
    std::memcpy(tail_ + kept, data, size);
    tailSize_ = kept + size;
}

}  // namespace tallivo
