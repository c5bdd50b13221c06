#include "FileIOUtils.hpp"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrum {

namespace {

std::string pathToUtf8(const std::filesystem::path& path)
{
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

bool readAll(const std::filesystem::path& path, std::string& out) noexcept
{
    try {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return false;
        struct Closer {
            FILE* f;
            ~Closer() { std::fclose(f); }
        } closer{f};

        struct stat st { };
        if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
            return false;

        std::string buffer;
        if (S_ISREG(st.st_mode) && st.st_size > 0)
            buffer.reserve(static_cast<size_t>(st.st_size));

        // Read until end of file; a read error (as opposed to EOF) is a failure.
        char   chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
            buffer.append(chunk, got);
        if (std::ferror(f))
            return false;
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(buffer.size()) < static_cast<uint64_t>(st.st_size))
            return false; // shrank while reading
        out = std::move(buffer);
        return true;
    } catch (...) {
        return false;
    }
}

bool writeAll(const std::filesystem::path& path, const void* data, size_t size) noexcept
{
    try {
        static std::atomic<unsigned> counter{0};
        std::filesystem::path        tmp = path;
        tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);

        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        bool        ok   = true;
        const auto* ptr  = static_cast<const char*>(data);
        size_t      left = size;
        while (ok && left > 0) {
            const ssize_t n = ::write(fd, ptr, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            ptr += n;
            left -= static_cast<size_t>(n);
        }
        if (::close(fd) != 0)
            ok = false;
        if (ok) {
            // Keep the mode of an existing target.
            struct stat st { };
            if (::stat(path.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    ok = false;
                else
                    ::chmod(tmp.c_str(), st.st_mode & 07777);
            }
        }
        if (ok && std::rename(tmp.c_str(), path.c_str()) != 0)
            ok = false;
        if (!ok)
            ::unlink(tmp.c_str());
        return ok;
    } catch (...) {
        return false;
    }
}

}

bool readFileIntoBufferNoexcept(const std::filesystem::path& path, std::string& out) noexcept
{
    return readAll(path, out);
}

std::string readFileIntoBuffer(const std::filesystem::path& path)
{
    std::string result;
    if (!readFileIntoBufferNoexcept(path, result))
        throw std::runtime_error("Failed to read file: " + pathToUtf8(path));
    return result;
}

bool readFileIntoHolderNoexcept(const std::filesystem::path& path, ByteArrayHolder& out) noexcept
{
    std::string buffer;
    if (!readFileIntoBufferNoexcept(path, buffer))
        return false;
    try {
        out.ref().assign(buffer.begin(), buffer.end());
    } catch (...) {
        return false;
    }
    return true;
}

ByteArrayHolder readFileIntoHolder(const std::filesystem::path& path)
{
    ByteArrayHolder holder;
    if (!readFileIntoHolderNoexcept(path, holder))
        throw std::runtime_error("Failed to read file: " + pathToUtf8(path));
    return holder;
}

bool writeFileFromBufferNoexcept(const std::filesystem::path& path, const std::string& data) noexcept
{
    return writeAll(path, data.data(), data.size());
}

void writeFileFromBuffer(const std::filesystem::path& path, const std::string& data)
{
    if (!writeFileFromBufferNoexcept(path, data))
        throw std::runtime_error("Failed to write file: " + pathToUtf8(path));
}

bool writeFileFromHolderNoexcept(const std::filesystem::path& path, const ByteArrayHolder& data) noexcept
{
    return writeAll(path, data.data(), data.size());
}

void writeFileFromHolder(const std::filesystem::path& path, const ByteArrayHolder& data)
{
    if (!writeFileFromHolderNoexcept(path, data))
        throw std::runtime_error("Failed to write file: " + pathToUtf8(path));
}

void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (from == to)
        return;
    std::error_code ec;
    std::filesystem::remove(to, ec);
    if (ec)
        throw std::filesystem::filesystem_error("remove", to, ec);
    std::filesystem::copy_file(from, to, ec);
    if (ec)
        throw std::filesystem::filesystem_error("copy_file", from, to, ec);
}

}
