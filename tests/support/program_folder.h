#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {

// A fresh folder to run the programs in, with short ways to put files there
// and read them back. End-to-end fixtures take it as a base.
struct ProgramFolder {
  TempDir dir;

  ProgramRun encode(const std::vector<std::string>& args) const {
    return run_program(encoder_path(), args, dir.path);
  }
  ProgramRun decode(const std::vector<std::string>& args) const {
    return run_program(decoder_path(), args, dir.path);
  }
  void file(const std::string& name, const Bytes& bytes) const { write_file(dir / name, bytes); }
  Bytes read(const std::string& name) const { return read_file(dir / name); }
};

}  // namespace ombix::test
