// Peak resident memory and time of one conversion of N generated records (the output written as a
// delivery writes it), with the delivery's workbook too when asked, of K articles scanned over
// and over or N different ones: `conversion_memory N [--spreadsheet [K]]`. With `--stock-take K L`
// the workbook and then the comparison of the delivery with a list of L articles, side by side.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench_data.h"
#include "bench_fixture.h"
#include "common/record_layout.h"
#include "common/run_paths.h"
#include "polling/core/output_writer.h"
#include "polling/core/stock_take.h"
#include "polling/core/workbook_writer.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Argument 1 is the record count, 100,000 when absent; strtoull yields 0 for text that is not
    // a number.
    const std::size_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
    const fs::path folder = fs::temp_directory_path() / ("tallivo-memory-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Argument 3 is passed to MakeWorkFile as the article count, 0 when absent; with --stock-take
    // the same argument is K.
    const std::size_t articles = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const fs::path work = tallivo::bench::MakeWorkFile(folder, records, articles);
    const auto layout = tallivo::MakeRecordLayout(tallivo::bench::BenchSettings()).layout;
    // argc is checked before argv[2] is read, and --stock-take needs argument 4, the list's
    // article count, which is read later.
    const bool stockTake = argc > 4 && std::strcmp(argv[2], "--stock-take") == 0;
    // A stock take implies the workbook, so its timings print as well.
    const bool spreadsheet = stockTake || (argc > 2 && std::strcmp(argv[2], "--spreadsheet") == 0);
    // The processor's time too: on a busy machine it wanders far less than the clock's.
    const auto cpuMs = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // Converts to milliseconds, truncating the microseconds: 2 s and 345,678 µs give 2345.
        const auto ms = [](const timeval& t) { return t.tv_sec * 1000LL + t.tv_usec / 1000; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    };
    // The processor and clock readings bracket each phase, so the text and workbook figures are
    // told apart.
    const long long cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t recordsWritten = tallivo::bench::WriteOutputAsADelivery(
        work.string(), (folder / "OUTPUT.TXT").string(), tallivo::bench::BenchSettings(), layout, nullptr);
    const auto written = std::chrono::steady_clock::now();
    const long long cpuWritten = cpuMs();
    // Stays true when no workbook is asked for, so the exit status is not affected.
    bool workbookOk = true;
    if (spreadsheet) {
        tallivo::WorkbookJob job;
        job.workPath = work.string();
        job.workbookPath = (folder / "OUTPUT_20261208-091502.xlsx").string();
        job.layout = layout;
        job.stamp = "20261208-091502";
        workbookOk = tallivo::WriteWorkbook(job).ok();
    }
    const auto end = std::chrono::steady_clock::now();
    const long long cpuEnd = cpuMs();
    bool comparedOk = true;
    if (stockTake) {
        // The list's barcodes are the generated ones: every article of it is scanned.
        const std::size_t listArticles = std::strtoull(argv[4], nullptr, 10);
        const fs::path list = folder / "list.csv";
        {
            std::FILE* out = std::fopen(list.string().c_str(), "wb");
            std::fputs("EAN;Article;Description;Expected;Price;Location\r\n", out);
            // Each row's values are derived from i: the barcode steps by 7 from a fixed start and
            // is zero-padded to 13 digits, with Expected i mod 50, Price i mod 20 with ",50"
            // decimals, and Location i mod 300.
            for (std::size_t i = 0; i < listArticles; ++i)
                std::fprintf(out, "%013zu;A%zu;Article %zu;%zu;%zu,50;Bin %zu\r\n", 4006381333931 + i * 7, i,
                             i, i % 50, i % 20, i % 300);
            std::fclose(out);
        }
        const fs::path named = folder / tallivo::kWorkFileName;
        // The work file is moved under the program's work-file name before the delivery is
        // counted; it is not converted again after this.
        fs::rename(work, named);
        const long long cpuBefore = cpuMs();
        const auto before = std::chrono::steady_clock::now();
        tallivo::StockTakeDelivery delivery;
        delivery.workPath = named.string();
        delivery.outputPath = (folder / "OUTPUT.TXT").string();
        delivery.layout = layout;
        delivery.stamp = "20261208-091502";
        // The identity describes the output just written: created, holding the records the text
        // phase reported.
        delivery.identity.outputPath = delivery.outputPath;
        delivery.identity.outputCreated = true;
        delivery.identity.records = recordsWritten;
        const tallivo::StockTakeOutcome outcome = tallivo::CountDelivery(delivery);
        tallivo::ArticleListChoice choice;
        choice.path = list.string();
        // The comparison counts as done only when the delivery was counted and
        // WriteStockTakeReport returns a value that converts to false.
        comparedOk =
            outcome.counted && !tallivo::WriteStockTakeReport(choice, outcome.counts, delivery.outputPath);
        std::printf("stock_take_ms %lld stock_take_cpu_ms %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - before)
                                               .count()),
                    cpuMs() - cpuBefore);
    }
    // ru_maxrss is the peak over the whole process so far, covering every phase; on Linux it is in
    // KiB, as printed.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("records %zu written %llu text_ms %lld workbook_ms %lld peak_rss_kib %ld\n", records,
                static_cast<unsigned long long>(recordsWritten), static_cast<long long>(ms(written - start)),
                static_cast<long long>(spreadsheet ? ms(end - written) : 0), usage.ru_maxrss);
    std::printf("text_cpu_ms %lld workbook_cpu_ms %lld\n", cpuWritten - cpuStart, cpuEnd - cpuWritten);
    fs::remove_all(folder);
    // Exit status 0 only when every record was written and each phase that was asked for
    // succeeded.
    return recordsWritten == records && workbookOk && comparedOk ? 0 : 1;
}
