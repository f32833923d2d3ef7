#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/article_list.h"
#include "common/list_cells.h"

namespace tallivo {

// How the wizard reads a list for its preview: the list's file in the program, rows a test
// gives in the tests.
struct ArticleListReader {
    std::function<ListReading(const std::filesystem::path&)> read;
    std::function<ListColumns(const std::vector<std::string>& header, const ListColumnChoices&)> findColumns;
};

// ReadListFile and FindListColumns, as polling reads the list.
ArticleListReader FileArticleListReader();

}  // namespace tallivo
