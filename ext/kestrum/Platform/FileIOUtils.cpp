/*
 * Reads whole files into memory and replaces files on disk by way of a temporary neighbour. Reads
 * go through readAll, which reports failure as false; the throwing variants turn that into
 * std::runtime_error. Whole-buffer writes run the other way: writeAll drives a FileWriter through
 * constructor, write() and commit() and turns its exceptions into false. safeCopy lets the
 * standard library copy the bytes and shares only the temporary naming with FileWriter.
 */
#include "FileIOUtils.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrum {

std::string pathToUtf8(const std::filesystem::path& path)
{
    // In C++20 u8string() gives a std::u8string, which does not convert to std::string, so the
    // bytes are copied through iterators.
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

namespace {

// The whole file straight into `out` (a std::string or a byte vector): a regular file in one read
// of its size, anything else in parts.
template<class Buffer>
bool readAll(const std::filesystem::path& path, Buffer& out) noexcept
{
    // The function is noexcept, so a failed allocation in resize() has to end here as false.
    try {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return false;
        // Closes the file on each return below and when resize() throws.
        struct Closer {
            FILE* f;
            ~Closer() { std::fclose(f); }
        } closer{f};

        struct stat st { };
        // fopen can open a directory for reading on Linux, so it is refused by its type here.
        if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
            return false;

        Buffer       buffer;
        // Pipes, devices and files that report size 0 expect nothing here and are read wholly by
        // the chunk loop.
        const size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
        buffer.resize(expected);
        size_t size = expected ? std::fread(buffer.data(), 1, expected, f) : 0;
        if (size < expected)
            return false; // shrank while reading, or a read error
        // Until the end of the file: what grew since, or a file without a size.
        char   chunk[16384];
        size_t got;
        // For a file of 100 bytes at fstat that has since gained 30, got is 30, the buffer grows
        // to 130 and the chunk lands at offset 100.
        while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
            buffer.resize(size + got);
            std::memcpy(buffer.data() + size, chunk, got);
            size += got;
        }
        if (std::ferror(f))
            return false;
        // Assigned only after a complete read, so a failure leaves the caller's earlier content in
        // `out`.
        out = std::move(buffer);
        return true;
    } catch (...) {
        return false;
    }
}

// write() may take fewer bytes than asked: if 4096 of 10000 go out, the pointer moves by 4096 and
// the loop goes on with the other 5904.
bool writeLoop(int fd, const void* data, size_t size) noexcept
{
    const auto* ptr = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, ptr, size);
        if (n < 0) {
            // A signal came before anything was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        ptr += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(const std::filesystem::path& path, const void* data, size_t size, bool targetAbsent = false) noexcept
{
    try {
        // If write() or commit() throws, the writer's destructor removes the temporary file before
        // the catch is entered.
        FileWriter writer(path, targetAbsent);
        writer.write(data, size);
        writer.commit();
        return true;
    } catch (...) {
        return false;
    }
}

// A new name beside the path for a file that is renamed over it once whole. A name that a file
// system could just hold (255 bytes) gives up the end of its own part to the suffix.
std::filesystem::path temporaryBeside(const std::filesystem::path& path)
{
    // The process id keeps processes apart and the counter keeps calls and threads of one process
    // apart: "map.json" in process 812 first becomes "map.json.tmp812_0". With that nine-byte
    // suffix, a name of 250 bytes is cut to 246.
    constexpr size_t             s_nameMax = 255;
    static std::atomic<unsigned> s_counter{0};
    const std::string            suffix = ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(s_counter++);
    std::string                  name   = path.filename().string();
    if (name.size() + suffix.size() > s_nameMax)
        name.resize(s_nameMax - suffix.size());
    // The same directory means the same file system, which rename() needs.
    return path.parent_path() / (name + suffix);
}

}

FileWriter::FileWriter(const std::filesystem::path& path, bool targetAbsent)
    : m_path(path)
    , m_targetAbsent(targetAbsent)
{
    m_tmp = temporaryBeside(path);
    // O_EXCL makes an existing file of that name an error instead of writing into it. When this
    // throws, the destructor does not run, and there is no descriptor or file of ours to clean up.
    m_fd  = ::open(m_tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw std::runtime_error("Failed to write file: " + pathToUtf8(path));
}

FileWriter::~FileWriter()
{
    // Still open only if commit() was not reached; a commit() that failed has closed it already,
    // and then only the unlink is left to do.
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_tmp.c_str());
}

void FileWriter::write(const void* data, size_t size)
{
    // After commit() the descriptor is -1, so a late write throws.
    if (m_fd < 0 || !writeLoop(m_fd, data, size))
        throw std::runtime_error("Failed to write file: " + pathToUtf8(m_path));
}

void FileWriter::commit()
{
    // The descriptor is given up before close(), so the destructor can't close the number a second
    // time, even when close() fails. A second commit() finds -1 and throws.
    const int fd = m_fd;
    m_fd         = -1;
    // Some file systems report a delayed write error only at close(), so its result decides
    // whether the target may be replaced.
    bool ok      = fd >= 0 && ::close(fd) == 0;
    if (ok && !m_targetAbsent) {
        // Keep the mode of an existing target.
        struct stat st { };
        // If there is no target, stat() fails and the new file keeps the mode it was created with,
        // 0666 less the umask.
        if (::stat(m_path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                ok = false;
            else
                ::chmod(m_tmp.c_str(), st.st_mode & 07777);
        }
    }
    if (!ok || std::rename(m_tmp.c_str(), m_path.c_str()) != 0)
        throw std::runtime_error("Failed to write file: " + pathToUtf8(m_path));
    m_committed = true;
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
    return readAll(path, out.ref());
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
    // Leaves targetAbsent false, so an existing target's mode is carried over.
    return writeAll(path, data.data(), data.size());
}

void writeFileFromBuffer(const std::filesystem::path& path, const std::string& data, bool targetAbsent)
{
    if (!writeAll(path, data.data(), data.size(), targetAbsent))
        throw std::runtime_error("Failed to write file: " + pathToUtf8(path));
}

bool writeFileFromHolderNoexcept(const std::filesystem::path& path, const ByteArrayHolder& data) noexcept
{
    return writeAll(path, data.data(), data.size());
}

void writeFileFromHolder(const std::filesystem::path& path, const ByteArrayHolder& data, bool targetAbsent)
{
    if (!writeAll(path, data.data(), data.size(), targetAbsent))
        throw std::runtime_error("Failed to write file: " + pathToUtf8(path));
}

void safeCopy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Compares the paths as written, without asking the file system: "a/b" and "a/./b" count as
    // different and the copy is made.
    if (from == to)
        return;
    // Copied beside the target and renamed over it, so a failed copy leaves the target whole.
    const std::filesystem::path tmp = temporaryBeside(to);
    std::error_code             ec;
    std::filesystem::copy_file(from, tmp, ec);
    if (ec) {
        // A separate code, so that the removal does not overwrite the error about to be thrown.
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::filesystem::filesystem_error("copy_file", from, to, ec);
    }
    std::filesystem::rename(tmp, to, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::filesystem::filesystem_error("rename", tmp, to, ec);
    }
}

}
