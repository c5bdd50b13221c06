/*
 * Builds object bodies byte by byte and runs them through byte-order streams, so that a test can
 * feed a record's reader and compare what its writer gives. A body grows by chained appends, low
 * byte first, and a body case ties it to an object class and an edition. The stream fixture turns
 * an edition into format features, hands them to the stream as user data and keeps one byte holder
 * for both input and output. An object's written form is gathered by streaming it into a fixture
 * that starts empty.
 */
#pragma once

// Hand-built object bodies and a stream over them with the features of one edition.

#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"
#include "Legacy/MapFormatFeatures.hpp"

#include "Model/ZRMap.hpp"

#include "ByteOrderStream.hpp"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct Bytes {
    std::vector<uint8_t> m_bytes;

    Bytes& u8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // A width other than 4 or 2 falls through to one byte, and a narrow width keeps the low bytes:
    // 0xFFFFFFFF goes out as FF FF at width 2 and as FF at width 1.
    Bytes& id(uint32_t width, uint32_t v) { return width == 4 ? u32(v) : width == 2 ? u16(v) : u8(v); }
    Bytes& str(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        for (char c : s)
            u8(static_cast<uint8_t>(c));
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            u8(0);
        return *this;
    }
    Bytes& add(const Bytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }
    // Seven slots: creature 1 + i with count 10 + i, the last slot empty.
    Bytes& army(uint32_t idWidth, uint32_t countWidth, bool countFirst = false)
    {
        for (uint32_t i = 0; i < 7; ++i) {
            // The seventh slot has an id of all bits set, yet its count of 16 is still written, so
            // a round trip also shows what becomes of the count of an empty slot.
            const uint32_t creature = i == 6 ? 0xFFFFFFFFu : 1 + i;
            if (countFirst)
                id(countWidth, 10 + i).id(idWidth, creature);
            else
                id(idWidth, creature).id(countWidth, 10 + i);
        }
        return *this;
    }
    size_t size() const { return m_bytes.size(); }
};

struct Edition {
    const char* name;
    MapFormat   format;
    int         ver1;

    MapFormatFeatures features() const { return MapFormatFeatures(format, ver1); }
};

inline const Edition ROE{"ROE", MapFormat::ROE, 0};
inline const Edition AB{"AB", MapFormat::AB, 0};
inline const Edition SOD{"SOD", MapFormat::SOD, 0};
inline const Edition HOTA1{"HOTA1", MapFormat::HOTA1, 3};
// The next three share one format and differ in ver1 alone (3, 0 and 5), so a layout that depends
// on the version needs the whole edition, not just its format.
inline const Edition HOTA3{"HOTA3", MapFormat::HOTA3, 3};
inline const Edition HOTA3V0{"HOTA3v0", MapFormat::HOTA3, 0};
inline const Edition FACTORY{"FACTORY", MapFormat::HOTA3, 5};

// A byte-order stream over a buffer with the features of one edition in its user data.
class StreamFixture {
public:
    explicit StreamFixture(const Edition& edition, const std::vector<uint8_t>& bytes = {})
        : m_features(edition.features())
    {
        // The bytes go into the holder before the buffer is made over it, and the stream is made
        // over that buffer last.
        m_holder.ref() = bytes;
        m_buffer       = std::make_unique<Kestrum::ByteOrderBuffer>(m_holder);
        m_stream       = std::make_unique<Kestrum::ByteOrderDataStream>(*m_buffer);
        m_stream->setUserData(&m_context);
    }

    Kestrum::ByteOrderDataStream& stream() { return *m_stream; }
    Kestrum::ByteOrderBuffer&     buffer() { return *m_buffer; }
    const std::vector<uint8_t>&   bytes() const { return m_holder.ref(); }
    MapFormatFeatures&            features() { return m_features; }

private:
    MapFormatFeatures                             m_features;
    // Holds the address of m_features, and the stream holds the address of this context, so the
    // fixture has to stay where it was built while its stream is in use.
    H3MStreamContext                              m_context{&m_features, nullptr};
    Kestrum::ByteArrayHolder                      m_holder;
    std::unique_ptr<Kestrum::ByteOrderBuffer>     m_buffer;
    std::unique_ptr<Kestrum::ByteOrderDataStream> m_stream;
};

// One hand-built body of an object class in an edition.
struct BodyCase {
    std::string    name;
    const Edition* edition;
    int            objectClass;
    int            objectSubclass;
    Bytes          body;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// place of its raw bytes.
inline void PrintTo(const BodyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Bodies of every class in the editions where their layout differs.
std::vector<BodyCase> bodyCases();

// The bytes an object writes in an edition.
inline std::vector<uint8_t> written(const IMapObject& object, const Edition& edition)
{
    StreamFixture out(edition);
    object.writeBinary(out.stream());
    return out.bytes();
}

}
