#pragma once

#include <bit>

// The programs are built for little-endian machines only. The bit writer
// stores each word most significant byte first by swapping its bytes, and the
// bit reader reads eight one-byte elements as one word whose first element is
// its lowest byte; on a big-endian machine both would be wrong without notice,
// so such a build stops here instead.
static_assert(std::endian::native == std::endian::little,
              "ombix is built for little-endian machines only");
