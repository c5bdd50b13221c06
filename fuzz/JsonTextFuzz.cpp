// JSON text reader: any text that reads as a tree writes a text that reads back to the same tree.

#include "JsonUtils.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (ZrFuzz::silenceLogging(), true);
    (void)silenced;

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
    for (const bool pretty : {false, true}) {
        std::string text;
        if (!Kestrum::writeJsonToBufferNoexcept(text, tree, pretty)) {
            std::fprintf(stderr, "a read tree does not write\n");
            std::abort();
        }
        Kestrum::PropertyTree again;
        if (!Kestrum::readJsonFromBufferNoexcept(text, again) || !(again == tree)) {
            std::fprintf(stderr, "written text does not read back to the tree\n");
            std::abort();
        }
    }
    return 0;
}
