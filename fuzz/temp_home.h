// A fresh temporary directory as VELMORA_HOME for the life of a fuzz process, removed at exit.
#pragma once

#include <filesystem>

namespace velm::fuzz {

class TempHome {
public:
    // Creates the directory and points VELMORA_HOME at it; sets VELMORA_TIME_SCALE unless given.
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace velm::fuzz
