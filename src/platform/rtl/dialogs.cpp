#include "platform/rtl/dialogs.h"

#include <iostream>

#include "platform/log/log.h"

namespace rtl {

void ShowMessage(std::string_view text) {
  std::cerr << text << std::endl;
  si::LogMessage(text);
}

} // namespace rtl
