/*
 * Keeps a bounded record of past deliveries in a CR LF text file beside the work file, and checks
 * a new work file against it. Each entry holds a stamp, byte and line counts, a SHA-256 hex digest
 * and an output path. ReadDeliveryHistory and ParseDeliveryHistory turn the file into entries, and
 * anything unreadable counts as no history. AddToDeliveryHistory reads the entries, adds one if it
 * is not already there, trims them and rewrites them through FormatDeliveryHistory. CheckRepeat
 * streams the work file once, hashing it and counting lines, and compares its digest with past
 * entries at their lengths.
 */
#include "polling/core/delivery_history.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "common/run_paths.h"
#include "common/sha256.h"
#include "polling/core/disk.h"
#include "polling/core/leftover_files.h"
#include "polling/core/small_file.h"

namespace tallivo {

namespace {

constexpr std::string_view kFirstLine = "TALLIVO DELIVERY HISTORY 1\r\n";
constexpr std::uintmax_t kMaxHistoryBytes = 1 << 20;
constexpr std::size_t kDigestSize = 64;

// Moves the text before the first blank into `field` and drops it and the blank from `line`. It
// fails on a leading blank or on no blank at all, so every field taken is non-empty, and the rest,
// the output path, may itself hold blanks.
bool TakeField(std::string_view& line, std::string_view& field) {
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return false;
    field = line.substr(0, blank);
    line.remove_prefix(blank + 1);
    return true;
}

// The whole text must be a number that fits in 64 bits: "12x", "" and a sign all fail, and so does
// a value past the maximum, which from_chars reports as out of range.
bool ToNumber(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::vector<DeliveryEntry>> ParseDeliveryHistory(std::string_view bytes) {
    if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    bytes.remove_prefix(kFirstLine.size());
    std::vector<DeliveryEntry> entries;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 2);
        std::string_view stamp, length, lines, digest;
        DeliveryEntry entry;
        // Fields come in the order stamp, length, lines, digest, and the rest is the output path,
        // which must be non-empty and hold no CR. One bad line, or trailing bytes without a CR LF,
        // rejects the whole file.
        if (!TakeField(line, stamp) || !TakeField(line, length) || !TakeField(line, lines) ||
            !TakeField(line, digest) || line.empty() || line.find('\r') != std::string_view::npos ||
            !ToNumber(length, entry.bytes) || !ToNumber(lines, entry.lines) || digest.size() != kDigestSize ||
            digest.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            return std::nullopt;
        entry.stamp = stamp;
        entry.digest = digest;
        entry.outputPath = line;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string FormatDeliveryHistory(const std::vector<DeliveryEntry>& entries) {
    std::string bytes(kFirstLine);
    for (const DeliveryEntry& kept : entries)
        bytes += kept.stamp + " " + std::to_string(kept.bytes) + " " + std::to_string(kept.lines) + " " +
                 kept.digest + " " + kept.outputPath + "\r\n";
    return bytes;
}

std::string HistoryPath(const std::string& workPath) {
    if (workPath.empty()) return std::string();
    return FolderOf(workPath, kWorkFileName) + kHistoryFileName;
}

std::vector<DeliveryEntry> ReadDeliveryHistory(const std::string& path) {
    const std::optional<std::string> bytes = ReadSmallFile(path, kMaxHistoryBytes);
    if (!bytes) return {};
    return ParseDeliveryHistory(*bytes).value_or(std::vector<DeliveryEntry>{});
}

bool AddToDeliveryHistory(const std::string& path, const DeliveryEntry& entry) {
    // The parser could not read these back: a blank in the stamp would shift every later field,
    // and a CR or LF would break the line.
    if (entry.stamp.find_first_of(" \r\n") != std::string::npos || entry.stamp.empty() ||
        entry.outputPath.find_first_of("\r\n") != std::string::npos || entry.outputPath.empty())
        return false;
    std::vector<DeliveryEntry> entries = ReadDeliveryHistory(path);
    // Finished after an interruption, a delivery comes again with a later stamp: the same one still.
    const auto same = [&entry](const DeliveryEntry& kept) {
        return kept.bytes == entry.bytes && kept.digest == entry.digest &&
               kept.outputPath == entry.outputPath;
    };
    // A match counts as success without writing; stamp and line count are not compared, so the
    // older entry keeps its stamp.
    if (std::any_of(entries.begin(), entries.end(), same)) return true;
    entries.push_back(entry);
    // The oldest entries are at the front: with 201 entries the first one is erased.
    if (entries.size() > kHistoryEntries)
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kHistoryEntries));
    return ReplaceSmallFile(path, FormatDeliveryHistory(entries), FolderOf(path, kHistoryFileName));
}

RepeatCheck CheckRepeat(const std::string& workPath, const std::vector<DeliveryEntry>& history,
                        const std::string& outputPath) {
    // The distinct lengths of earlier deliveries to this output, ascending, so one pass can stop
    // at each in turn; zero lengths are dropped.
    std::vector<std::uint64_t> lengths;
    for (const DeliveryEntry& entry : history)
        if (entry.outputPath == outputPath && entry.bytes > 0) lengths.push_back(entry.bytes);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());

    RepeatCheck check;
    Sha256 sha;
    std::uint64_t offset = 0;
    std::uint64_t lines = 0;  // counted at each CR and at each LF that does not follow a CR
    char last = '\n';
    // Whether every line so far holds a date and a time, and how far the current one has come.
    bool everyLineTimed = true;
    int semicolons = 0;
    bool dateSeen = false, timeSeen = false;
    // A line is timed when it reaches five semicolons and has a character other than ";" and a
    // line end in both its fifth and sixth fields: "a;b;c;d;x;y" is timed, "a;b;c;d;;y" is not.
    const auto lineTimed = [&] { return semicolons >= 5 && dateSeen && timeSeen; };
    // A prefix ending in CR is whole only if no LF follows; one ending mid-line only if a line
    // end or the end of the file follows.
    struct Candidate {
        std::uint64_t bytes = 0, lines = 0;
        std::string digest;
        bool endsInCarriageReturn = false;
        bool timed = true;
    };
    std::optional<Candidate> pending;
    // Each match overwrites all four result fields, and boundaries arrive in ascending order, so
    // the longest matching prefix decides; an untimed longer match even clears a shorter timed
    // one.
    const auto accept = [&](const Candidate& candidate) {
        for (const DeliveryEntry& entry : history)
            if (entry.outputPath == outputPath && entry.bytes == candidate.bytes &&
                entry.digest == candidate.digest) {
                check.repeated = candidate.timed ? std::optional(entry) : std::nullopt;
                check.linesToSkip = candidate.timed ? candidate.lines : 0;
                check.untimedRepeat = candidate.timed ? std::nullopt : std::optional(entry);
                check.untimedLines = candidate.timed ? 0 : candidate.lines;
            }
    };
    const auto settle = [&](char next) {
        if (pending->endsInCarriageReturn ? next != '\n' : next == '\r' || next == '\n') accept(*pending);
        pending.reset();
    };
    // Right after an LF the prefix is whole and is judged at once. Otherwise the next byte must
    // decide, and a prefix ending mid-line counts its unfinished line as one more, which must be
    // timed too.
    const auto atBoundary = [&] {
        Candidate candidate{offset, lines, sha.hexDigest(), last == '\r', everyLineTimed};
        if (last == '\n') {
            accept(candidate);
        } else {
            if (last != '\r') {
                ++candidate.lines;
                candidate.timed = everyLineTimed && lineTimed();
            }
            pending = std::move(candidate);
        }
    };

    DiskReader in(workPath, Links::Refuse);
    if (!in.isOpen()) {
        check.readFailed = true;
        return check;
    }
    constexpr std::size_t kChunk = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    auto nextLength = lengths.begin();
    // Each chunk is cut at the next candidate length so the digest is taken exactly there: with a
    // length of 70000, the second 64 KiB chunk stops after 70000 - 65536 = 4464 bytes, and the
    // rest follows.
    for (std::size_t got; (got = in.read(buffer.get(), kChunk)) > 0;) {
        // A prefix that ended the previous chunk is settled by this chunk's first byte.
        if (pending) settle(buffer[0]);
        std::size_t position = 0;
        while (position < got) {
            std::size_t stop = got;
            if (nextLength != lengths.end() && *nextLength - offset < got - position)
                stop = position + static_cast<std::size_t>(*nextLength - offset);
            for (std::size_t i = position; i < stop; ++i) {
                const char c = buffer[i];
                if (c == '\r' || (c == '\n' && last != '\r')) {
                    ++lines;
                    everyLineTimed = everyLineTimed && lineTimed();
                    semicolons = 0;
                    dateSeen = timeSeen = false;
                } else if (c == ';') {
                    ++semicolons;
                } else if (c != '\n') {
                    dateSeen = dateSeen || semicolons == 4;
                    timeSeen = timeSeen || semicolons == 5;
                }
                last = c;
            }
            sha.add(std::string_view(buffer.get() + position, stop - position));
            offset += stop - position;
            position = stop;
            if (nextLength != lengths.end() && *nextLength == offset) {
                ++nextLength;
                atBoundary();
                // At the end of this chunk it waits for the next one's first byte.
                if (pending && position < got) settle(buffer[position]);
            }
        }
    }
    // A read error discards every match found so far, so a partly read file leaves nothing out.
    if (in.failed()) {
        check = RepeatCheck{};
        check.readFailed = true;
        return check;
    }
    // A prefix that ends the file is whole whatever its last byte is.
    if (pending) accept(*pending);
    check.delivery.bytes = offset;
    // A last line without a line end still counts: "a\r\nb" gives 2 lines, an empty file 0.
    check.delivery.lines = lines + (offset > 0 && last != '\r' && last != '\n' ? 1 : 0);
    check.delivery.digest = sha.hexDigest();
    check.delivery.outputPath = outputPath;
    return check;
}

}  // namespace tallivo
