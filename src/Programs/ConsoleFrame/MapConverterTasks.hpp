#pragma once

// The task list of the two map tools; they link the map library, the frame itself does not.

#include "ConsoleToolFrame.hpp"
#include "Converter/MapConverter.hpp"

namespace Zarovia::Console {

// Converter tasks by their exact names; a failed round trip counts without a message.
inline TaskList mapConverterTasks(MapConverter& converter, bool stopAtFirstFailure)
{
    return {
        .names = MapConverter::taskNames(),
        .run   = [&converter](const std::string& name) { converter.run(MapConverter::stringToTask(name), 0); },
        .isSilentFailure =
            [](const std::exception& e) { return dynamic_cast<const MapConverter::RoundTripException*>(&e) != nullptr; },
        .stopAtFirstFailure = stopAtFirstFailure,
    };
}

}
