/*
 * Reads the first sheet of a .xlsx as list rows by following the workbook's own pointers through
 * its zip package. workbook.xml gives the first sheet's relationship id, and the relationships
 * part maps that id and the shared-strings type to part names. The sheet is read last, with the
 * shared strings already in hand. The same budget is handed to every part read in turn. Any
 * failure yields a ListReading that carries only its fault.
 */
#include <cstdio>
#include <memory>
#include <system_error>

#include "common/list_cells.h"
#include "common/xlsx_sheet.h"
#include "common/xml_stream.h"
#include "common/zip_archive.h"

namespace tallivo {

namespace {

// All parts together, inflated: a zip bomb stops here rather than filling the memory or the
// time. Far above any list a spreadsheet can hold.
constexpr std::uint64_t kInflatedLimit = 1'000'000'000;

// The relationship id of the workbook's first sheet, the one a spreadsheet opens on.
class FirstSheet : public XmlHandler {
  public:
    void start(std::string_view name, const XmlAttributes& attributes) override {
        // Only the first sheet element counts; goOn then turns false so the rest of workbook.xml
        // need not be parsed.
        if (name != "sheet" || found_) return;
        found_ = true;
        id_ = attributes["id"];
    }
    void end(std::string_view) override {}
    bool goOn() const override { return !found_; }

    const std::string& id() const { return id_; }

  private:
    bool found_ = false;
    std::string id_;
};

// The workbook's relationships: the part of the sheet with the id asked for, and the shared
// strings' part.
class WorkbookParts : public XmlHandler {
  public:
    explicit WorkbookParts(std::string sheetId) : sheetId_(std::move(sheetId)) {}

    void start(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "Relationship") return;
        constexpr std::string_view kSharedStrings = "/sharedStrings";
        const std::string_view type = attributes["Type"];
        // An empty id from FirstSheet matches no relationship, so sheet_ stays empty and the
        // workbook is reported damaged.
        if (!sheetId_.empty() && attributes["Id"] == sheetId_) sheet_ = PartName(attributes["Target"]);
        if (type.size() >= kSharedStrings.size() &&
            type.substr(type.size() - kSharedStrings.size()) == kSharedStrings)
            sharedStrings_ = PartName(attributes["Target"]);
    }
    void end(std::string_view) override {}

    const std::string& sheet() const { return sheet_; }
    const std::string& sharedStrings() const { return sharedStrings_; }

  private:
    // A target is relative to xl/, or from the package's root with a leading "/".
    static std::string PartName(std::string_view target) {
        if (target.empty()) return {};
        if (target.front() == '/') return std::string(target.substr(1));
        return "xl/" + std::string(target);
    }

    std::string sheetId_;
    std::string sheet_;
    std::string sharedStrings_;
};

ListFault FaultOf(XmlRead read) {
    return read == XmlRead::TooLarge ? ListFault::TooLarge : ListFault::Damaged;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

ListReading Fault(ListFault fault) {
    return ListReading{fault, {}};
}

}  // namespace

ListReading ReadXlsxList(const std::filesystem::path& path, std::size_t rowLimit) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return Fault(ListFault::Missing);
    // A folder or other non-regular entry is unreadable; the size is refused before the file is
    // ever opened.
    if (error || status.type() != std::filesystem::file_type::regular) return Fault(ListFault::Unreadable);
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Fault(ListFault::Unreadable);
    if (size > kListBytesLimit) return Fault(ListFault::TooLarge);
    // Declared before zip, so zip is destroyed first and the file closes after it.
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFileToRead(path));
    if (!file) return Fault(ListFault::Unreadable);
    ZipArchive zip(file.get());
    if (!zip.opened()) return Fault(ListFault::Damaged);

    std::uint64_t budget = kInflatedLimit;
    FirstSheet first;
    XmlRead read = ReadXmlPart(zip, "xl/workbook.xml", first, budget);
    // Only damage and excess are refused here; other results go on, as FirstSheet ends the read
    // early on purpose.
    if (read == XmlRead::Damaged || read == XmlRead::TooLarge) return Fault(FaultOf(read));
    WorkbookParts parts(first.id());
    read = ReadXmlPart(zip, "xl/_rels/workbook.xml.rels", parts, budget);
    if (read != XmlRead::Whole) return Fault(FaultOf(read));
    if (parts.sheet().empty()) return Fault(ListFault::Damaged);

    SharedStrings shared;
    if (!parts.sharedStrings().empty()) {
        read = ReadXmlPart(zip, parts.sharedStrings(), shared, budget);
        if (read != XmlRead::Whole) return Fault(FaultOf(read));
    }
    SheetCells sheet(shared.strings(), rowLimit);
    read = ReadXmlPart(zip, parts.sheet(), sheet, budget);
    // The sheet's own fault, such as a cell over the line limit, takes precedence over the read's
    // result.
    if (sheet.fault() != ListFault::None) return Fault(sheet.fault());
    const bool more = sheet.more();
    // A stopped read is accepted only when the sheet stopped at the row limit; more then tells
    // that rows were left unread.
    if (read != XmlRead::Whole && !(read == XmlRead::Stopped && more)) return Fault(FaultOf(read));
    ListReading reading{ListFault::None, sheet.take(), more};
    // Parts that read whole but hold no header row still give Empty.
    if (reading.cells.rows.empty()) reading.fault = ListFault::Empty;
    return reading;
}

}  // namespace tallivo
