#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/article_list.h"

namespace tallivo {

// The columns a role's list offers: each header name once, at its first column. A choice is
// stored by name, so an empty name or a later column of the same name could not be chosen.
std::vector<std::size_t> NameableColumns(const std::vector<std::string>& header);

// What the user's columns store: nothing for a role left as the recognised names found it, the
// header's name for another column, an empty name for none.
ListColumnChoices ChoicesFromColumns(const std::vector<std::string>& header, const ListColumns& found,
                                     const ListColumns& chosen);

}  // namespace tallivo
