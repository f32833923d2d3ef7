#pragma once

#include <string>
#include <system_error>
#include <utility>

#include "polling/core/disk.h"

namespace tallivo {

// A folder MakePrivateFolder made, removed with whatever is left in it when the work ends.
class PrivateFolder {
  public:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
    ~PrivateFolder() {
        std::error_code ignored;
        RemovePrivateFolder(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

  private:
    std::string path_;
};

}  // namespace tallivo
