#include "wizard/core/list_column_choices.h"

#include <algorithm>

namespace tallivo {

std::vector<std::size_t> NameableColumns(const std::vector<std::string>& header) {
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < header.size(); ++column) {
        if (header[column].empty()) continue;
        const bool named = std::any_of(columns.begin(), columns.end(), [&](std::size_t earlier) {
            return header[earlier] == header[column];
        });
        if (!named) columns.push_back(column);
    }
    return columns;
}

ListColumnChoices ChoicesFromColumns(const std::vector<std::string>& header, const ListColumns& found,
                                     const ListColumns& chosen) {
    ListColumnChoices choices;
    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        if (chosen[role] == found[role]) continue;
        choices[role] = chosen[role] && *chosen[role] < header.size() ? header[*chosen[role]] : std::string();
    }
    return choices;
}

}  // namespace tallivo
