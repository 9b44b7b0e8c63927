/*
 * Encoder process: hands its arguments to the shared frame with encoder_program.
 */
#include "encoder/encoder_program.h"

int main(int argc, char** argv) { return ombix::run_frame(argc, argv, ombix::encoder_program); }
