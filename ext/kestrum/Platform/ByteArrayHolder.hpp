/*
 * Wraps a shared pointer to a byte vector, so a resize through one copy shows in the others and
 * may invalidate pointers obtained earlier from data().
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestrum {

// Shared ownership of one byte buffer; copies share it.
class ByteArrayHolder {
public:
    // Starts with an empty vector, not a null pointer, because the accessors dereference without a
    // test.
    ByteArrayHolder()
        : m_data(std::make_shared<std::vector<uint8_t>>())
    { }

    std::vector<uint8_t>&       ref() { return *m_data; }
    const std::vector<uint8_t>& ref() const { return *m_data; }

    uint8_t*       data() { return m_data->data(); }
    const uint8_t* data() const { return m_data->data(); }
    size_t         size() const { return m_data->size(); }

private:
    std::shared_ptr<std::vector<uint8_t>> m_data;
};

}
