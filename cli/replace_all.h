#pragma once

#include <string>
#include <string_view>

namespace ombix {

// Replaces every occurrence of `pattern` in `text`, searching on right behind
// each inserted replacement. An empty pattern leaves the text unchanged.
void replace_all(std::string& text, std::string_view pattern, std::string_view replacement);

}  // namespace ombix
