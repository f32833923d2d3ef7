#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "common/number_table.h"

namespace tallivo {

// Distinct byte strings numbered 0, 1, 2 ... in the order they first came. Their bytes lie in
// a few large blocks, each after its length; beside them a key costs a pointer and a slot or two
// of the table, not a string and a node of its own.
class KeyIndex {
  public:
    struct Found {
        std::uint32_t number;
        bool added;  // the key came now for the first time
    };

    Found insert(std::string_view key);
    std::string_view key(std::uint32_t number) const;
    std::size_t size() const { return keys_.size(); }

  private:
    const char* store(std::string_view key);

    std::deque<const char*> keys_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // in the last block of the usual size
    std::size_t room_ = 0;
    NumberTable table_;
};

}  // namespace tallivo
