// Running an SQL script: the statements separated by ";", as the schema and demo data are kept.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace db {

// The statements of a script, without comments; ";" inside quotes or comments separates nothing.
std::vector<std::string> SplitScript(std::string_view script);

// Runs each statement of the script, committing after each change of the metadata so that later
// statements see the tables the earlier ones made, and once more at the end. Raises
// EIBInterBaseError naming the failing statement, and rtl::EAbort before a statement once `stop`
// asks for it.
void RunScript(TIBTransaction &transaction, std::string_view script, std::stop_token stop = {});

} // namespace db
