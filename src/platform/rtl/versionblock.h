// The version block of an executable file and the queries on it, in place of the system's
// version-information interface, which Linux lacks.
//
// A version block is a tree of nodes, each laid out as wLength, wValueLength, wType (16-bit
// little-endian words), a UTF-16 key ending in a zero, padding to 32 bits, the value, padding to
// 32 bits and the child nodes. It is found in one of two kinds of files:
// - a Windows PE file (PE32 or PE32+), as the first language of the first name of the resource
//   type RT_VERSION;
// - an ELF file (64-bit little-endian) that our build gave a section VersionSectionName holding
//   the raw block (see cmake/Version.cmake).
// Every offset and length read from a file is checked against the file: a truncated or malformed
// file has no version block, and no query ever reads outside the bytes it was given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The ELF section that holds a program's version block.
inline constexpr std::string_view VersionSectionName = ".rsrc_version";

// The version block inside the bytes of a PE or ELF file; empty when the file has none.
std::span<const uint8_t> FindVersionBlock(std::span<const uint8_t> file);

// A copy of the version block of the file FileName; empty when the file cannot be read, is not a
// regular file or has no block.
std::vector<uint8_t> GetFileVersionInfo(const std::filesystem::path &FileName);

// The value of the node at SubBlock, a path of keys below the root such as
// "\VarFileInfo\Translation" or "\StringFileInfo\040504E2\CompanyName"; "\" is the root's own
// value. Keys match without regard to ASCII case. nullopt when there is no such node or the block
// is malformed on the way to it. A text value spans its UTF-16 characters.
std::optional<std::span<const uint8_t>> VerQueryValue(std::span<const uint8_t> Block,
                                                      std::string_view SubBlock);

// A text value, UTF-16 up to its terminating zero (or its end), as UTF-8.
std::string VersionText(std::span<const uint8_t> Value);

// A binary value as 16-bit little-endian words; a translation is pairs of language and code page.
// An odd last byte is left out.
std::vector<uint16_t> VersionWords(std::span<const uint8_t> Value);

} // namespace rtl
