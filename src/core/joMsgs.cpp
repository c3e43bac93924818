/*
 * Reads the message texts from the language file into SetupMessages, replacing all of them at
 * once.
 */
#include "core/joMsgs.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/program.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/textfile.h"

namespace core {

std::array<std::string, SetupMessageCount> SetupMessages;

void LoadSetupMessage() { LoadSetupMessage(rtl::ProgramPath().parent_path() / "czech.isl"); }

void LoadSetupMessage(const std::filesystem::path &file) {
  const std::vector<std::string> lines = rtl::LoadTextLines(file);
  if (lines.size() < SetupMessages.size())
    throw rtl::EStringListError(rtl::Format("List index out of bounds (%d)", {lines.size()}));
  // Texts are built in a local array and moved in only at the end, so a failure while reading
  // leaves the old texts in place.
  std::array<std::string, SetupMessageCount> texts;
  for (size_t i = 0; i < texts.size(); ++i) {
    const size_t equals = lines[i].find('=');
    // A line without "=" gives an empty text: a blank line i leaves SetupMessages[i] empty.
    texts[i] = equals == std::string::npos ? "" : rtl::Trim(lines[i].substr(equals + 1));
  }
  SetupMessages = std::move(texts);
}

} // namespace core
