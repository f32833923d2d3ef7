#include "wizard/core/list_column_choices.h"

#include <algorithm>

namespace tallivo {

std::vector<std::size_t> NameableColumns(const std::vector<std::string>& header) {
    std::vector<std::size_t> columns;
    std::vector<std::string> names;
    for (std::size_t column = 0; column < header.size(); ++column) {
        std::string name = NormalizedHeader(header[column]);
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(std::move(name));
        columns.push_back(column);
    }
    return columns;
}

ListColumnChoices ChoicesFromColumns(const std::vector<std::string>& header, const ListColumns& chosen) {
    ListColumnChoices choices;
    // A column chosen for one role is no longer found by its name for another: each round stores
    // the roles that would come out otherwise, until none does (with all stored, at the latest).
    for (std::size_t round = 0; round <= kListRoleCount; ++round) {
        const ListColumns found = FindListColumns(header, choices);
        if (found == chosen) break;
        for (std::size_t role = 0; role < kListRoleCount; ++role) {
            if (found[role] != chosen[role])
                choices[role] = chosen[role] ? header.at(*chosen[role]) : std::string();
        }
    }
    return choices;
}

}  // namespace tallivo
