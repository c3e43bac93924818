// The demo database: a small Czech firm with its groups, persons, users, terminals, funds,
// holidays, shifts and a few months of punches, built from the schema file. The browser tests start
// the programs against it, and it is the quickest way to try them out.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"

namespace demodata {

// The command line of ravkdemodb: [--schema FILE] [--today YYYY-MM-DD] [--force] [DATABASE].
//
// Builds DATABASE (default var/demo.fdb, relative to the current folder) from the schema (default
// schema.sql in programFolder) and fills it with the firm. The punches cover the three months
// before today's month and today's month up to yesterday, plus a few arrivals today and the end of
// a night shift begun yesterday; today is the --today date, else the date of `clock`. The same
// today gives the same rows on every run.
//
// Writes a one-line summary to `out` and returns 0. An existing DATABASE is replaced only with
// --force; without it the run touches nothing, says so on `err` and returns 2. Bad arguments and
// failures go to `err` with exit code 1, and a failed build leaves no file behind (a database it
// was to replace stays as it was).
//
// Once `stop` asks for it, or a stop signal is pending (rtl::StopSignalPending), the build ends
// soon: the statement that runs is cancelled through `stop`'s callback, and the build looks
// between its statements. It then says on `err` that it was interrupted, leaves no file behind
// and returns 1. A stop that comes after the database has taken its name changes nothing.
int RunDemoDb(const std::vector<std::string> &args, const std::filesystem::path &programFolder,
              const rtl::Clock &clock, std::ostream &out, std::ostream &err,
              std::stop_token stop = {});

} // namespace demodata
