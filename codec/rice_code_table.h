#pragma once

#include <cstddef>
#include <cstdint>

namespace ombix {

// Rice code of m with parameter k: (m >> k) zero bits, a 1 bit, then the k
// low bits of m. Read as a number (first bit most significant) the code is
// 2^k + (m mod 2^k); its leading zeros are implied by its length.
inline constexpr unsigned rice_max_parameter = 10;
inline constexpr unsigned rice_table_values = 1024;

struct RiceCodeTable {
  std::uint16_t code_value[(rice_max_parameter + 1) * rice_table_values];
  std::uint16_t code_length[(rice_max_parameter + 1) * rice_table_values];
};

constexpr RiceCodeTable make_rice_code_table() {
  RiceCodeTable table{};
  for (unsigned k = 0; k <= rice_max_parameter; ++k) {
    for (unsigned m = 0; m < rice_table_values; ++m) {
      const unsigned i = k * rice_table_values + m;
      table.code_value[i] = static_cast<std::uint16_t>((1u << k) + (m & ((1u << k) - 1)));
      table.code_length[i] = static_cast<std::uint16_t>((m >> k) + 1 + k);
    }
  }
  return table;
}

// Indexed by k * 1024 + m.
inline constexpr RiceCodeTable rice_code_table = make_rice_code_table();

}  // namespace ombix
