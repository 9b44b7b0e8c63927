/*
 * Rewrites a string in place, substituting text for each pattern match.
 */
#include "cli/replace_all.h"

namespace ombix {

void replace_all(std::string& text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return;
  std::size_t p = 0;
  while ((p = text.find(pattern, p)) != std::string::npos) {
    text.replace(p, pattern.size(), replacement);
    // Skipping the inserted text keeps a replacement containing the pattern from looping.
    p += replacement.size();
  }
}

}  // namespace ombix
