#pragma once

// Library-internal helper of the JSON writer and the readable printer (not exported).

namespace Kestrum {

// The text [begin, end) of a finite double gets ".0" after it when it holds neither a "."
// nor an exponent, so that it does not read back as an integer. The buffer must have room
// for two more characters after end; gives the new end.
inline char* markAsDouble(char* begin, char* end)
{
    for (const char* p = begin; p != end; ++p)
        if (*p == '.' || *p == 'e')
            return end;
    *end++ = '.';
    *end++ = '0';
    return end;
}

}
