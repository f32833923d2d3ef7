/*
 * Drives CountDelivery through tables of deliveries and then reads the stored counts file back
 * from the same folder. Each step writes a fresh work file and says where its output began and
 * ended. The stored quantities are summed per code and checked against the row, together with the
 * number of deliveries counted and whether the stock-take began again. All steps of one row share
 * one folder, so each step's count builds on what the step before it stored.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/settings.h"
#include "polling/core/stock_take.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// One delivery reaching the stock-take: its lines, where its output began and ended, and
// how many of its records are in the output.
struct Step {
    std::vector<std::string> codes;  // one record each, quantity 1
    // Passed as outputCreated: the output file was made anew by this delivery rather than appended
    // to.
    bool created = false;
    // Offset where this delivery's output began; together with outputSize it marks the span the
    // delivery wrote, e.g. 100 to 150 for the second step of the first row.
    std::uint64_t runStart = 0;
    std::uint64_t outputSize = 0;
    // Records of this step that actually reached the output; the cut-short row writes three lines
    // but reports one, so only A is counted until the same delivery resumes.
    std::uint64_t recordsInOutput = 0;
    bool newFileEachDelivery = false;
    // Used with newFileEachDelivery: marks the run's first delivery, which begins the count again,
    // while later ones add to it.
    bool runStartsCounts = false;
    // Leading lines an earlier delivery already sent; the last row sends A and B with one repeated
    // and expects only B.
    std::uint64_t repeatedLines = 0;
    // Keeps the delivery number, so the step reuses the previous deliveryId and is taken as the
    // same delivery resumed or counted again.
    bool sameDeliveryAsBefore = false;
};

// Each record counts once, exactly when it is in the output, and the stock-take begins again
// only where its output did (or someone else's change to it).
TEST(StockTakeCountsTest, EachRecordInTheOutputCountsOnce) {
    // What must hold after all of a row's steps: summed quantities per code, the stored delivery
    // count and the restarted flag.
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::map<std::string, Milli> quantities;
        std::uint64_t deliveries;
        bool restarted;
    };
    // Quantities are thousandths, so one record of quantity 1 expects 1000; in the first row A
    // comes once in each of the first two deliveries, giving 2000. In the row changed by someone
    // else, the second step begins at 120 although the first ended at 100, and the row expects the
    // count to start again with only B and restarted set.
    const std::vector<Row> rows{
        {"three appended deliveries add up",
         {{{"A", "B"}, true, 0, 100, 2}, {{"A"}, false, 100, 150, 1}, {{"C"}, false, 150, 200, 1}},
         {{"A", 2000}, {"B", 1000}, {"C", 1000}},
         3,
         false},
        {"cut short, then finished: only the rest is added",
         {{{"A", "B", "C"}, true, 0, 60, 1}, {{"A", "B", "C"}, true, 0, 100, 3, false, false, 0, true}},
         {{"A", 1000}, {"B", 1000}, {"C", 1000}},
         1,
         false},
        {"counted again after a kill: nothing added",
         {{{"A", "B"}, false, 100, 200, 2}, {{"A", "B"}, false, 100, 200, 2, false, false, 0, true}},
         {{"A", 1000}, {"B", 1000}},
         1,
         false},
        {"an output made anew begins again",
         {{{"A"}, false, 0, 100, 1}, {{"B"}, true, 0, 50, 1}},
         {{"B", 1000}},
         1,
         false},
        {"two deliveries alike into an output made anew: the second replaces the first",
         {{{"A"}, true, 0, 50, 1}, {{"B"}, true, 0, 50, 1}},
         {{"B", 1000}},
         1,
         false},
        {"an output someone else changed begins again, and says so",
         {{{"A"}, true, 0, 100, 1}, {{"B"}, false, 120, 170, 1}},
         {{"B", 1000}},
         1,
         true},
        {"a new file each delivery: the run's first begins, the next adds",
         {{{"A"}, true, 0, 50, 1, true, true}, {{"B"}, true, 0, 50, 1, true, false}},
         {{"A", 1000}, {"B", 1000}},
         2,
         false},
        {"lines delivered before are no records of this delivery",
         {{{"A", "B"}, false, 0, 50, 1, false, false, 1}},
         {{"B", 1000}},
         1,
         false},
    };
    const Settings settings = WizardDefaults();
    const RecordLayout layout = MakeRecordLayout(settings).layout;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        StockTakeOutcome outcome;
        int deliveryNumber = 0;
        for (const Step& step : row.steps) {
            // Steps of the same delivery keep the number, so their deliveryId (fifteen zeros, then
            // the number) repeats.
            if (!step.sameDeliveryAsBefore) ++deliveryNumber;
            std::string work;
            // Each code becomes one work line with quantity 1 and fixed other fields; work.size()
            // is then passed as workFileSize.
            for (const std::string& code : step.codes) work += code + ";1;A;B;01/02/2027;10:20:30\r\n";
            // The work file is rewritten at the same path on every step; between steps only the
            // identity data of the output differ.
            WriteFile(folder / "~~dati.txt", work);
            StockTakeDelivery delivery;
            delivery.workPath = folder.file("~~dati.txt");
            delivery.outputPath = folder.file("OUTPUT.TXT");
            delivery.layout = layout;
            delivery.stamp = "20270102-102030";
            delivery.identity = {.outputPath = delivery.outputPath,
                                 .runStart = step.runStart,
                                 .workFileSize = work.size(),
                                 .outputCreated = step.created,
                                 .deliveryId = std::string(15, '0') + std::to_string(deliveryNumber),
                                 .records = step.recordsInOutput};
            delivery.repeatedLines = step.repeatedLines;
            delivery.outputSize = step.outputSize;
            delivery.newFileEachDelivery = step.newFileEachDelivery;
            delivery.runStartsCounts = step.runStartsCounts;
            // outcome keeps only the last step's result, which is what the stored file must match.
            outcome = CountDelivery(delivery);
            ASSERT_TRUE(outcome.counted);
        }
        // The counts file sits in the output's folder, so it reflects every step of the row.
        const std::optional<StockTakeCounts> stored = ReadStockTakeCounts(folder.file("~~stocktake.counts"));
        ASSERT_TRUE(stored.has_value());
        // Comparing format() checks the whole stored state against what the last call returned.
        EXPECT_EQ(stored->format(), outcome.counts.format());
        std::map<std::string, Milli> quantities;
        // Summed per code so the check holds whether or not a code appears in more than one entry.
        for (const StockTakeCounts::Code& code : stored->codes()) quantities[code.code] += code.quantity;
        EXPECT_EQ(quantities, row.quantities);
        EXPECT_EQ(stored->deliveries, row.deliveries);
        EXPECT_EQ(stored->restarted, row.restarted);
    }
}

}  // namespace
}  // namespace tallivo
