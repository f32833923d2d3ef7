/*
 * Builds the benchmark state once per process: a temporary folder, a generated work file of a
 * million records, its lines read back, and a formatted copy of each line ending in CR LF, all
 * removed with the folder at program exit. writeFloor and openPerRecord time raw POSIX writes of
 * that formatted copy to one output path. writeFloor also stores the per-record floor, which
 * floorSecondsPerRecord measures with one pass when none is stored yet. Report turns a benchmark's
 * summed seconds into counters, including the ratio to that floor.
 */
#include "bench_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include "bench_data.h"
#include "polling/core/disk.h"
#include "polling/core/work_file_reader.h"

namespace tallivo::bench {

namespace fs = std::filesystem;

Fixture& Fixture::get() {
    // A function-local static: made on the first call, destroyed at program exit, when the
    // destructor removes the folder.
    static Fixture fixture;
    return fixture;
}

Fixture::Fixture() {
    // The process id in the folder's name keeps two runs at the same time from sharing files.
    folder = fs::temp_directory_path() / ("tallivo-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    records = RecordCount(1'000'000);
    workFile = MakeWorkFile(folder, records);
    outputFile = folder / "OUTPUT.TXT";
    layout = MakeRecordLayout(BenchSettings()).layout;
    WorkFileReader reader(workFile.string());
    lines.reserve(records);
    for (std::string line; reader.nextLine(line);) lines.push_back(line);
    // The records are formatted here, before any timing, so that the floor measures only the
    // writes.
    formattedRecords = lines;
    for (std::string& record : formattedRecords) {
        FormatRecord(record, layout);
        record += "\r\n";
    }
}

Fixture::~Fixture() {
    fs::remove_all(folder);
}

double Fixture::writeFloor(std::size_t iterations) {
    const std::string output = outputFile.string();
    double seconds = 0;
    for (std::size_t i = 0; i < iterations; ++i) {
        // Each iteration starts from no file, since O_APPEND would otherwise keep growing the
        // previous output.
        fs::remove(outputFile);
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(output.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        for (const std::string& record : formattedRecords)
            benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
        ::fsync(fd);
        ::close(fd);
        seconds += SecondsSince(start);
    }
    // For example, 1,000,000 records over 3 iterations taking 6 seconds in all gives 2
    // microseconds per record.
    floorSecondsPerRecord_ = seconds / (static_cast<double>(records) * static_cast<double>(iterations));
    return seconds;
}

double Fixture::openPerRecord(std::size_t iterations) {
    const std::string output = outputFile.string();
    double seconds = 0;
    for (std::size_t i = 0; i < iterations; ++i) {
        fs::remove(outputFile);
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& record : formattedRecords) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
            benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
            ::close(fd);
        }
        seconds += SecondsSince(start);
    }
    return seconds;
}

double Fixture::floorSecondsPerRecord() {
    // Zero means not measured yet, so one pass is written; it overwrites outputFile like the floor
    // benchmark does.
    if (floorSecondsPerRecord_ == 0) writeFloor(1);
    return floorSecondsPerRecord_;
}

std::uint64_t WriteOutputAsADelivery(const std::string& workPath, const std::string& outputPath,
                                     const Settings& settings, const RecordLayout& layout,
                                     RecordObserver* observer) {
    if (CreateOutputFile(outputPath, settings) != WriteStatus::Ok) return 0;
    AppendFile output(outputPath);
    const WriteRecordsResult records = WriteRecords(workPath, output, layout, observer);
    // && evaluates in order: the trailer is written only when no record was left out, the flush
    // only after a good trailer, and the close only after a good flush.
    const bool whole = records.recordsNotWritten == 0 &&
                       WriteFileTrailer(output, settings) == WriteStatus::Ok &&
                       output.flush() == WriteStatus::Ok && output.close() == WriteStatus::Ok;
    return whole ? records.recordsWritten : 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double seconds, bool isFloor) {
    Fixture& fixture = Fixture::get();
    // The records handled across every iteration, since `seconds` is summed over all of them.
    const double records = static_cast<double>(fixture.records) * static_cast<double>(state.iterations());
    const double secondsPerRecord = seconds / records;
    state.counters["records"] = static_cast<double>(fixture.records);
    state.counters["records_per_s"] = 1.0 / secondsPerRecord;
    // For example, 4 microseconds per record against a 2 microsecond floor gives an x_floor of
    // 2.0.
    if (!isFloor) state.counters["x_floor"] = secondsPerRecord / fixture.floorSecondsPerRecord();
}

}  // namespace tallivo::bench
