/*
 * Defines the kinds of resources and finds the kind of a file from its suffix. The suffixes in the
 * table differ from each other, so at most one row can match.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace Zarovia::Core {

enum class ResourceType : int32_t
{
    Sprite          = 1,
    Sound           = 2,
    Music           = 3,
    Video           = 4,
    DatabaseSegment = 5,
    DatabaseIndex   = 6,
};

// The kind of a file is chosen by its whole suffix, compared byte for byte.
inline constexpr std::array<std::pair<std::string_view, ResourceType>, 6> resourceTypeBySuffix{{
    {".zrsprite.json", ResourceType::Sprite},
    {".wav", ResourceType::Sound},
    {".mp3", ResourceType::Music},
    {".webp", ResourceType::Video},
    {".zrdb.json", ResourceType::DatabaseSegment},
    {".zrdbindex.json", ResourceType::DatabaseIndex},
}};

// The suffix includes its dot and must match completely: ".MP3" and ".b.wav" give no kind.
constexpr std::optional<ResourceType> findResourceTypeBySuffix(std::string_view suffix) noexcept
{
    for (const auto& [text, type] : resourceTypeBySuffix)
        if (text == suffix)
            return type;
    return std::nullopt;
}

}
