/*
 * Decoder process: hands its arguments to the shared frame with decoder_program.
 */
#include "decoder/decoder_program.h"

int main(int argc, char** argv) { return ombix::run_frame(argc, argv, ombix::decoder_program); }
