// Which column of an article list plays which role, by its header cell.
#include <array>
#include <initializer_list>

#include "common/article_list.h"
#include "common/utf8.h"

namespace tallivo {

namespace {

// The letters U+00C0 to U+00FF and U+0100 to U+017F without their accents, lower case; "-" for a
// character that is no letter (× ÷), "+" for one that becomes two letters.
constexpr std::string_view kLatin1Letters =
    "aaaaaa+ceeeeiiiidnooooo-ouuuuy++aaaaaa+ceeeeiiiidnooooo-ouuuuy+y";
constexpr std::string_view kLatinExtendedLetters =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii++jjkkkllllllllllnnnnnnnnnoooooo++rrrrrrssssssss"
    "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";

void AppendFolded(char32_t character, std::string& folded) {
    if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9')) {
        folded.push_back(static_cast<char>(character));
    } else if (character >= 'A' && character <= 'Z') {
        folded.push_back(static_cast<char>(character - 'A' + 'a'));
    } else if (character < 0xC0) {
        // Blanks, punctuation, symbols: "Art.-Nr.", "Art Nr" and "ArtNr" are one name.
    } else if (character <= 0x17F) {
        const char letter =
            character < 0x100 ? kLatin1Letters[character - 0xC0] : kLatinExtendedLetters[character - 0x100];
        if (letter != '+' && letter != '-') {
            folded.push_back(letter);
        } else if (letter == '+') {
            switch (character) {
                case 0xC6:
                case 0xE6:
                    folded += "ae";
                    break;
                case 0xDE:
                case 0xFE:
                    folded += "th";
                    break;
                case 0xDF:
                    folded += "ss";
                    break;
                case 0x132:
                case 0x133:
                    folded += "ij";
                    break;
                default:
                    folded += "oe";
                    break;  // Œ œ
            }
        }
    } else if ((character >= 0x2000 && character <= 0x206F) || character == 0x3000 || character == 0xFEFF ||
               character == 0xFFFD) {
        // Spaces and punctuation of their own (non-breaking, dashes, quotes).
    } else if (character >= 0x410 && character <= 0x42F) {
        AppendUtf8(character + 0x20, folded);
    } else if (character >= 0x400 && character <= 0x40F) {
        AppendUtf8(character + 0x50, folded);
    } else {
        AppendUtf8(character, folded);
    }
}

constexpr std::size_t Index(ListRole role) {
    return static_cast<std::size_t>(role);
}

using Names = std::initializer_list<std::string_view>;

// The names an exported list commonly gives each role, in the languages of the shops it serves.
const std::array<Names, kListRoleCount>& RecognisedNames() {
    static const std::array<Names, kListRoleCount> names = {
        Names{"barcode", "ean", "gtin", "upc", "code", "codice", "codigo", "strichcode"},
        Names{"article", "article no", "item", "item code", "sku", "artikel", "artikelnummer", "artnr",
              "articolo", "codice articolo", "reference", "referencia", "articulo"},
        Names{"description", "name", "bezeichnung", "beschreibung", "descrizione", "designation",
              "descripcion"},
        Names{"expected", "quantity", "qty", "stock", "on hand", "menge", "bestand", "soll", "quantita",
              "giacenza", "quantite", "cantidad", "existencias"},
        Names{"unit cost", "cost", "price", "preis", "ek", "einkaufspreis", "prezzo", "costo", "prix", "cout",
              "precio", "coste"},
        Names{"factor", "pack", "units per pack", "faktor", "vpe", "fattore", "facteur"},
        Names{"location", "zone", "bin", "lagerort", "ubicazione", "emplacement", "ubicacion"},
        Names{"batch", "lot", "batch/lot", "charge", "lotto", "lote"},
    };
    return names;
}

bool IsRecognised(const std::string& normalized, ListRole role) {
    for (const std::string_view name : RecognisedNames()[Index(role)])
        if (NormalizedHeader(name) == normalized) return true;
    return false;
}

}  // namespace

std::string NormalizedHeader(std::string_view cell) {
    std::string folded;
    folded.reserve(cell.size());
    for (std::size_t position = 0; position < cell.size();)
        AppendFolded(NextCharacter(cell, position), folded);
    return folded;
}

ListColumns FindListColumns(const std::vector<std::string>& header, const ListColumnChoices& choices) {
    std::vector<std::string> normalized;
    normalized.reserve(header.size());
    for (const std::string& cell : header) normalized.push_back(NormalizedHeader(cell));
    std::vector<bool> chosen(header.size(), false);
    std::array<bool, kListRoleCount> decided{};
    ListColumns columns;

    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        if (!choices[role]) continue;
        const std::string wanted = NormalizedHeader(*choices[role]);
        // An empty choice is the user's "none"; a name the list no longer has leaves the role to
        // the recognised names.
        decided[role] = choices[role]->empty();
        for (std::size_t column = 0; column < header.size() && !wanted.empty() && !decided[role]; ++column) {
            if (normalized[column] != wanted) continue;
            columns[role] = column;
            chosen[column] = decided[role] = true;
        }
    }
    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        for (std::size_t column = 0; column < header.size() && !decided[role]; ++column) {
            // A column the user gave another role is not taken again by its name.
            if (chosen[column] || !IsRecognised(normalized[column], static_cast<ListRole>(role))) continue;
            columns[role] = column;
            decided[role] = true;
        }
    }
    return columns;
}

}  // namespace tallivo
