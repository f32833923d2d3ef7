#pragma once

#include <cstddef>
#include <utility>

namespace tallivo {

// What a range-for and an index ask of a list whose rows are made on demand from compact
// storage: `Source` has size() and at(i), which returns a row by value.
template <typename Source>
class IndexedRange {
  public:
    using Row = decltype(std::declval<const Source&>().at(0));

    class Iterator {
      public:
        Iterator(const Source* source, std::size_t at) : source_(source), at_(at) {}
        Row operator*() const { return source_->at(at_); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

      private:
        const Source* source_;
        std::size_t at_;
    };

    explicit IndexedRange(const Source& source) : source_(&source) {}
    std::size_t size() const { return source_->size(); }
    bool empty() const { return size() == 0; }
    Row operator[](std::size_t at) const { return source_->at(at); }
    Iterator begin() const { return {source_, 0}; }
    Iterator end() const { return {source_, size()}; }

  private:
    const Source* source_;
};

}  // namespace tallivo
