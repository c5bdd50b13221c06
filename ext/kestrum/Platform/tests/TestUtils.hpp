/*
 * Gives tests a temporary folder whose lifetime follows an object.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace Kestrum::Testing {

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        // Process id and random number keep the folders of parallel runs apart.
        m_path = std::filesystem::temp_directory_path()
                 / ("kestrum_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder twice.
    TempDir(const TempDir&)            = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path        operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}
