#pragma once

#include <clocale>
#include <optional>
#include <string>

namespace tallivo {

// The library's scratch files and its number cells go through the C library's formatting:
// "3.5", never "3,5", whatever locale the program runs in. Held while a workbook is written.
class ClassicNumbers {
  public:
    ClassicNumbers() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        if (current != nullptr) saved_ = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~ClassicNumbers() {
        if (saved_) std::setlocale(LC_NUMERIC, saved_->c_str());
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    std::optional<std::string> saved_;
};

}  // namespace tallivo
