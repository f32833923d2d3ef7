#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/zip_archive.h"

namespace tallivo {

// An element's attributes as expat hands them over: name, value, name, value, ..., null.
struct XmlAttributes {
    const char** pairs;
    // The value of the attribute whose local name (after any namespace) is `name`; empty when
    // there is none.
    std::string_view operator[](std::string_view name) const;
};

// What a part's XML tells as it is read: local names, without their namespace.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}
    // False stops the reading: all that is needed was seen, or a limit was passed.
    virtual bool goOn() const { return true; }
};

enum class XmlRead { Whole, Stopped, Damaged, TooLarge };

// Reads the zip's entry `name` through expat, piece by piece as it is inflated: never the whole
// part in memory. `budget`: the bytes left to inflate, all parts together, lessened by this one.
XmlRead ReadXmlPart(ZipArchive& zip, const std::string& name, XmlHandler& handler, std::uint64_t& budget);

}  // namespace tallivo
