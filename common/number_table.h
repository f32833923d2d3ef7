#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallivo {

// The numbers 0, 1, 2 ... of things kept elsewhere, found again by their hash: open addressing
// with linear probing in a table never more than half full, four bytes a slot. The things'
// owner tells whether a number is the one sought, and each number's hash when the table grows.
class NumberTable {
  public:
    // The number `isIt` accepts among those with this hash; when none, `fresh`, now in the table.
    template <typename IsIt, typename HashOf>
    std::uint32_t findOrAdd(std::uint64_t hash, std::uint32_t fresh, IsIt isIt, HashOf hashOf) {
        if ((std::size_t{count_} + 1) * 2 > slots_.size()) grow(hashOf);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = Spread(hash) & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = slots_[at];
            if (slot == kEmpty) {
                slots_[at] = fresh + 1;
                ++count_;
                return fresh;
            }
            if (isIt(slot - 1)) return slot - 1;
        }
    }

  private:
    static constexpr std::uint32_t kEmpty = 0;  // a slot holds its number plus one

    // Every bit of the hash in the low ones the table looks at: a plain number hashes to itself.
    static std::uint64_t Spread(std::uint64_t hash) {
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdULL;
        return hash ^ (hash >> 33);
    }

    // The numbers are 0 to count_ - 1: the old slots need not be read, and go first.
    template <typename HashOf>
    void grow(HashOf hashOf) {
        const std::size_t size = slots_.empty() ? 16 : slots_.size() * 2;
        std::vector<std::uint32_t>().swap(slots_);
        slots_.assign(size, kEmpty);
        const std::size_t mask = size - 1;
        for (std::uint32_t number = 0; number < count_; ++number) {
            std::size_t at = Spread(hashOf(number)) & mask;
            while (slots_[at] != kEmpty) at = (at + 1) & mask;
            slots_[at] = number + 1;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::uint32_t count_ = 0;
};

}  // namespace tallivo
