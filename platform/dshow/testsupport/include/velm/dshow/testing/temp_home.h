// A fresh VELMORA_HOME (and so an empty registry and drive C:) for the life of the object.
#pragma once

#include <filesystem>

namespace velm::dshow::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace velm::dshow::testing
