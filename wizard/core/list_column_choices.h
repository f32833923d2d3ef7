#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/article_list.h"

namespace tallivo {

// The columns a role's list offers: each header name once, at its first column, as
// FindListColumns compares them. A choice is stored by name, so a name that normalizes to
// nothing, or a later column of the same name, could not be chosen.
std::vector<std::size_t> NameableColumns(const std::vector<std::string>& header);

// What the user's columns store, so that FindListColumns finds exactly them: nothing for a
// role the recognised names find as chosen, else the header's name, or an empty name for none.
ListColumnChoices ChoicesFromColumns(const std::vector<std::string>& header, const ListColumns& chosen);

}  // namespace tallivo
