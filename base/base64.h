// Standard Base64 with padding, as the saved binary values use in backup.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

std::string base64Encode(const std::vector<uint8_t>& bytes);
// Nothing when the text is not standard, padded Base64.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

}  // namespace base
