#pragma once

#include "cli/frame.h"

namespace ombix {

// ombix_encoder's part of the shared frame: PPM images in, compressed image
// files out; "-zkt" stores a file behind the tag "ZKT".
extern const Program encoder_program;

// The encoder's image step: header, pixels, encode_image.
StepResult encode_step(InputFile& input);

inline constexpr RunStop size_limit_stop{"Image width or height cannot be greater than 65535 px!",
                                         false, 0};
inline constexpr RunStop image_header_not_valid{"Image header not valid", true, 1};
inline constexpr RunStop image_data_too_short{"Image data too short", true, 1};

}  // namespace ombix
