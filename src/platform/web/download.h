// A file that a page hands to the browser as an attachment, and the header that names it.
#pragma once

#include <string>
#include <string_view>

namespace iw {

struct TDownload {
  std::string Data;
  std::string ContentType;
  std::string FileName; // UTF-8
};

// The Content-Disposition value of an attachment named `fileName`: a plain-ASCII filename (Czech
// letters without their diacritics, anything that could end the quoted string or the header
// replaced by "_") for old browsers, and the exact name as filename*=UTF-8''percent-encoded.
std::string ContentDisposition(std::string_view fileName);

} // namespace iw
