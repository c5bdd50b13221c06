#pragma once

#include "IResourceLibrary.hpp"
#include "ZRCoreResourceExport.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Zarovia::Core {

class ZRCORERESOURCE_EXPORT IResourceLibraryFactory {
public:
    virtual ~IResourceLibraryFactory();

    // Builds a library from the registered packs; a later pack in the order overrides an earlier one.
    virtual std::shared_ptr<const IResourceLibrary> create(const std::vector<std::string>& modsOrder) const = 0;
};

}
