// Archive index: any JSON text that reads as an index writes an index that reads back to itself.

#include "Archive.hpp"

#include "JsonUtils.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once, so logging is silenced on the first input only.
    static const bool silenced = (ZrFuzz::silenceLogging(), true);
    (void)silenced;

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
    Zarovia::Archive archive;
    try {
        archive.readIndex(tree);
    } catch (const std::exception&) {
        return 0;
    }
    Kestrum::PropertyTree first;
    archive.writeIndex(first);

    Zarovia::Archive again;
    // Stands outside any try block: an index the writer produced must parse and read, so an
    // exception here ends the run as a failure.
    again.readIndex(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(first, true)));
    Kestrum::PropertyTree second;
    again.writeIndex(second);
    // Compares the two written trees, not the input, which may differ from its written form.
    if (!(first == second)) {
        std::fprintf(stderr, "index does not read back to itself\n");
        std::abort();
    }
    return 0;
}
