#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_cells.h"
#include "common/xml_stream.h"

namespace tallivo {

// A cell's text as a list takes it: a number in its shortest decimal form (4006381333931, 2.5;
// never 4.00638E+12 or 5.0), a boolean as TRUE or FALSE, anything else as it is written.
std::string NumberText(std::string_view written);

// The strings a workbook's cells share (xl/sharedStrings.xml), each cut just past
// kListLineLimit so that one too long is known as such without being held whole.
class SharedStrings : public XmlHandler {
  public:
    void start(std::string_view name, const XmlAttributes& attributes) override;
    void end(std::string_view name) override;
    void text(std::string_view text) override;

    const std::vector<std::string>& strings() const { return strings_; }

  private:
    std::vector<std::string> strings_;
    bool inText_ = false;
    int inPhonetic_ = 0;  // a Japanese reading guide, which the cell does not show
};

// One sheet's rows, each cell in its column by its reference, each row under its number.
class SheetCells : public XmlHandler {
  public:
    // Reading stops once a row past `rowLimit` is seen.
    SheetCells(const std::vector<std::string>& shared, std::size_t rowLimit)
        : shared_(shared), rowLimit_(rowLimit) {}

    void start(std::string_view name, const XmlAttributes& attributes) override;
    void end(std::string_view name) override;
    void text(std::string_view text) override;
    bool goOn() const override { return fault_ == ListFault::None && !more(); }

    ListFault fault() const { return fault_; }
    bool more() const { return cells_.rows.size() > rowLimit_; }
    ListCells take();

  private:
    void endCell();

    const std::vector<std::string>& shared_;
    std::size_t rowLimit_;
    ListCells cells_;
    ListFault fault_ = ListFault::None;
    std::vector<std::string> row_;
    std::uint64_t line_ = 0;
    std::size_t column_ = 0;
    std::string type_;
    std::string written_;
    bool hasValue_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool inText_ = false;
    int inPhonetic_ = 0;
};

}  // namespace tallivo
