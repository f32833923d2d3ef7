/*
 * Builds and recognises the time-stamped names of per-delivery outputs and their workbooks:
 * StampOf formats the time, StampedOutputPath puts it before the extension, FreeName tries
 * counters 1 to 999 until a name is neither `taken` nor on the disk, and IsStampedOutputPath and
 * WorkbookStamp read a stamp back by making the candidate names again and comparing them.
 */
#include "polling/core/stamped_output_name.h"

#include <algorithm>
#include <ctime>

#include "common/hand_over_names.h"
#include "common/run_paths.h"
#include "polling/core/disk.h"

namespace tallivo {

namespace {

// More deliveries within one second than anyone could dock.
constexpr int kMaxCounter = 999;

// Where the stamp goes: before the extension, or at the end of a name without one.
std::size_t StampPosition(const std::string& outputPath) {
    const std::size_t nameStart = outputPath.size() - FileNamePart(outputPath).size();
    // A dot before nameStart lies in a folder, as in "C:\A.B\OUT", so the stamp goes at the end
    // there too.
    const std::size_t dot = outputPath.find_last_of('.');
    // A leading dot starts a hidden name, not an extension.
    return dot == std::string::npos || dot <= nameStart ? outputPath.size() : dot;
}

// "YYYYMMDD-HHMMSS"
bool IsStamp(const std::string& text) {
    if (text.size() != 15 || text[8] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 8 && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// The first stamped name that is not `taken` and under which nothing stands yet.
std::optional<std::string> FreeName(const std::string& outputPath, const std::string& stamp,
                                    const std::string& taken) {
    // Counter 1 gives the bare stamp with no "_1"; after 999 tries there is nothing.
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        std::string candidate = StampedOutputPath(outputPath, stamp, counter);
        if (!SameFileName(candidate, taken) && !PathExists(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::string StampOf(std::chrono::system_clock::time_point time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[32];
    // For four-digit years this is 15 characters, the length IsStamp and WorkbookStamp expect.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string StampedOutputPath(const std::string& outputPath, const std::string& stamp, int counter) {
    const std::size_t dot = StampPosition(outputPath);
    std::string suffix = "_" + stamp;
    if (counter > 1) suffix += "_" + std::to_string(counter);
    return outputPath.substr(0, dot) + suffix + outputPath.substr(dot);
}

std::optional<std::string> FreeStampedOutputPath(const std::string& outputPath, const std::string& stamp) {
    return FreeName(outputPath, stamp, std::string());
}

std::optional<std::string> FreeWorkbookPath(const std::string& outputPath, const std::string& stamp,
                                            const std::string& deliveryOutputPath) {
    // E.g. "C:\OUT\OUTPUT.TXT" gives "C:\OUT\OUTPUT_<stamp>.xlsx", then "_2" and on after the
    // stamp.
    return FreeName(outputPath.substr(0, StampPosition(outputPath)) + ".xlsx", stamp, deliveryOutputPath);
}

std::optional<std::string> WorkbookStamp(const std::string& outputPath, const std::string& workbookPath) {
    const std::string base = outputPath.substr(0, StampPosition(outputPath)) + ".xlsx";
    if (!IsStampedOutputPath(base, workbookPath)) return std::nullopt;
    // The stamp starts one past the "_" put at the base's stamp position and runs 15 characters;
    // IsStampedOutputPath has already checked its digits.
    return workbookPath.substr(StampPosition(base) + 1, 15);
}

bool IsStampedOutputPath(const std::string& outputPath, const std::string& candidate) {
    // min keeps substr from throwing on a candidate shorter than the stamp position; a stamp out
    // of place fails IsStamp.
    const std::string stamp = candidate.substr(std::min(StampPosition(outputPath) + 1, candidate.size()), 15);
    if (!IsStamp(stamp)) return false;
    // Comparing each counter's whole name rejects any other text around the stamp, such as another
    // folder or extension.
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        if (StampedOutputPath(outputPath, stamp, counter) == candidate) return true;
    }
    return false;
}

}  // namespace tallivo
