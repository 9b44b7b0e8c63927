#pragma once

#include "cli/frame.h"

namespace ombix {

// ombix_decoder's part of the shared frame: compressed image files in, PPM
// images out; "-zkt" strips the 3-byte tag of a raw-mode file.
extern const Program decoder_program;

// The decoder's image step: header and payload, PPM header, planes, bits,
// the four regions, inverse colour decomposition.
StepResult decode_step(InputFile& input);

}  // namespace ombix
