// A fresh VELMORA_HOME for one run of a benchmark program, removed when the run ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class BenchHome {
public:
    explicit BenchHome(const std::string& name) : path_("/tmp/" + name + "_XXXXXX") {
        if (mkdtemp(path_.data()))
            setenv("VELMORA_HOME", path_.c_str(), 1);
        else
            path_.clear();
    }
    ~BenchHome() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    bool made() const { return !path_.empty(); }

private:
    std::string path_;
};

} // namespace bench
