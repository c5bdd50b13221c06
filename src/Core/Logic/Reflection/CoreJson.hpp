#pragma once

// Reader and writer settings of the rules-model stored forms: the reflection reader and writer.
//   Reader: fillDefaults (absent keys take the default instance's value), database (links).
//   Writer: resetTarget (a struct's node is emptied first), omitDefaults.

#include "Reflection/Reflection.hpp"

namespace Zarovia::CoreJson {

using Reader = Kestrum::Reflection::PropertyTreeReader;
using Writer = Kestrum::Reflection::PropertyTreeWriter;

}
