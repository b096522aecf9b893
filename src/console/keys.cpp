#include "console/keys.h"

// The first byte becomes a character key; `bytes` must not be empty.
Decoded decodeKey(std::string_view bytes, bool)
{
    return {DecodeStatus::key, charKey(static_cast<uint8_t>(bytes[0])), 1};
}
