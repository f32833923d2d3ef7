#pragma once

#include <string>
#include <string_view>

namespace tallivo {

// Without the blanks (spaces, tabs, line ends) a list's cell or a delivered code may carry
// around it.
std::string_view Trimmed(std::string_view text);

// The key a barcode is matched by, for the list's and the delivery's alike: a GTIN (8, 12, 13
// or 14 digits) as its 14-digit form; a GS1 element string as its GTIN (01); any other code as
// it is, blanks trimmed.
std::string MatchKey(std::string_view barcode);

// A list's barcode of 7 or 11 digits whose check digit holds once a leading zero is put back
// (a spreadsheet dropped it): that GTIN's 14-digit form. Nothing otherwise.
std::string RepairedGtinKey(std::string_view listBarcode);

}  // namespace tallivo
