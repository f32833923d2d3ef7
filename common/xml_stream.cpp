/*
 * Drives expat over one zip entry and passes its element starts, ends and text to an XmlHandler by
 * local name. ReadXmlPart feeds each inflated piece to the parser as the zip reader hands it over.
 * It stops once the XML is malformed or the handler's goOn turns false, and it reduces the
 * caller's budget by the bytes inflated.
 */
#include "common/xml_stream.h"

#include <expat.h>

#include <memory>

namespace tallivo {

namespace {

// Expanded names come as "namespace|local"; the parts are matched by the local name alone, as
// transitional and strict workbooks name the same things in different namespaces.
constexpr char kNamespaceSeparator = '|';

std::string_view LocalName(const XML_Char* name) {
    const std::string_view whole(name);
    const std::size_t separator = whole.rfind(kNamespaceSeparator);
    return separator == std::string_view::npos ? whole : whole.substr(separator + 1);
}

void XMLCALL Started(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<XmlHandler*>(user)->start(LocalName(name), XmlAttributes{attributes});
}

void XMLCALL Ended(void* user, const XML_Char* name) {
    static_cast<XmlHandler*>(user)->end(LocalName(name));
}

void XMLCALL Text(void* user, const XML_Char* text, int size) {
    static_cast<XmlHandler*>(user)->text(std::string_view(text, static_cast<std::size_t>(size)));
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::string_view XmlAttributes::operator[](std::string_view name) const {
    // pairs is expat's list of alternating names and values, ended by a null name. An attribute
    // that is not present gives an empty view.
    for (const char** pair = pairs; pair != nullptr && *pair != nullptr; pair += 2)
        if (LocalName(pair[0]) == name) return pair[1];
    return {};
}

XmlRead ReadXmlPart(ZipArchive& zip, const std::string& name, XmlHandler& handler, std::uint64_t& budget) {
    if (!zip.locate(name)) return XmlRead::Damaged;
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreateNS("UTF-8", kNamespaceSeparator));
    if (!parser) return XmlRead::Damaged;
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(parser.get(), Started, Ended);
    XML_SetCharacterDataHandler(parser.get(), Text);
    bool wellFormed = true;
    std::uint64_t inflated = 0;
    const auto take = [&](std::string_view piece) {
        inflated += piece.size();
        wellFormed =
            XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()), XML_FALSE) == XML_STATUS_OK;
        return wellFormed && handler.goOn();
    };
    const ZipEntryRead read = zip.read(take, budget);
    // Clamped at zero, so the unsigned budget cannot wrap when more was inflated than it held.
    budget -= inflated <= budget ? inflated : budget;
    if (read == ZipEntryRead::TooLarge) return XmlRead::TooLarge;
    // Checked before Stopped, so a piece that failed to parse is reported as Damaged even if
    // reading ended at it.
    if (!wellFormed || read == ZipEntryRead::Damaged) return XmlRead::Damaged;
    if (read == ZipEntryRead::Stopped) return XmlRead::Stopped;
    // Only a final call with no data confirms that the document closed. A part that ends with
    // elements still open is damaged.
    return XML_Parse(parser.get(), nullptr, 0, XML_TRUE) == XML_STATUS_OK ? XmlRead::Whole : XmlRead::Damaged;
}

}  // namespace tallivo
