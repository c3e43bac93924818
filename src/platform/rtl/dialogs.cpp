#include "platform/rtl/dialogs.h"

#include <iostream>

namespace rtl {

void ShowMessage(std::string_view text) { std::cerr << text << std::endl; }

} // namespace rtl
