// Messages for whoever runs the server. The programs have no window of their own, so a message that
// would stop at a box on the server machine never blocks: it goes to the standard error stream of
// the process, where the service manager or the console keeps it, and into the diagnostic log when
// that is on.
#pragma once

#include <string_view>

namespace rtl {

void ShowMessage(std::string_view text);
// The same for a failure: the log records it as an error.
void ShowError(std::string_view text);

} // namespace rtl
