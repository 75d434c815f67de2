// The interface page: one HTML document with its styles and scripts inside, built into the
// program from the page folder.
#pragma once

#include <string_view>

namespace app {

std::string_view pageHtml();

}  // namespace app
