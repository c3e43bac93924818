// Writes version blocks in the layout that versionblock.h reads. Everything here is constexpr, so
// that the build can make a program's block at compile time and place it in the program
// (cmake/Version.cmake); the tests write their own blocks with the same code at run time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/strutils.h"

namespace rtl {

struct VersionString {
  std::string_view Name;
  std::string_view Value; // UTF-8
};

struct VersionTranslation {
  uint16_t Language = 0;
  uint16_t CodePage = 0;
};

// What a version block says: a fixed part, one string table and the translations.
struct VersionResource {
  std::array<uint16_t, 4> Version{}; // major, minor, patch, build of the file and the product
  std::string_view StringTable = {}; // the key of the string table, as "040504E2"
  std::span<const VersionString> Strings = {};
  std::span<const VersionTranslation> Translations = {}; // none: the block has no \VarFileInfo
};

// UTF-8 as UTF-16 code units. A byte that starts no valid sequence becomes U+FFFD. The units come
// in a vector, since clang cannot run the standard library's strings at compile time.
constexpr std::vector<char16_t> Utf8ToUtf16(std::string_view utf8) {
  std::vector<char16_t> text;
  for (size_t i = 0; i < utf8.size();) {
    const TUtf8Char decoded = DecodeUtf8(utf8.substr(i));
    if (decoded.Length == 0) {
      text.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += decoded.Length;
    const char32_t c = decoded.Code;
    if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
  }
  return text;
}

// The version block of Resource: the root "VS_VERSION_INFO" with a VS_FIXEDFILEINFO value, then
// "StringFileInfo" with the one string table, then "VarFileInfo" with "Translation". Raises
// std::length_error when a node outgrows its 16-bit length, which at compile time stops the build.
constexpr std::vector<uint8_t> VersionBlockBytes(const VersionResource &Resource) {
  std::vector<uint8_t> block;
  const auto word = [&](uint16_t value) {
    block.push_back(value & 0xFF);
    block.push_back(value >> 8);
  };
  const auto dword = [&](uint32_t value) {
    word(value & 0xFFFF);
    word(value >> 16);
  };
  const auto text = [&](std::span<const char16_t> value) {
    for (const char16_t c : value)
      word(c);
    word(0);
  };
  // Byte by byte: clang cannot grow a vector with resize at compile time.
  const auto align = [&] {
    while (block.size() % 4 != 0)
      block.push_back(0);
  };
  // A node starts on a 32-bit boundary; its length is known only when its last child is written.
  const auto begin = [&](std::string_view key, size_t valueLength, bool isText) {
    align();
    const size_t start = block.size();
    word(0);
    word(static_cast<uint16_t>(valueLength));
    word(isText ? 1 : 0);
    text(Utf8ToUtf16(key));
    align();
    return start;
  };
  const auto end = [&](size_t start) {
    const size_t length = block.size() - start;
    if (length > 0xFFFF)
      throw std::length_error("A version block node is longer than 65535 bytes");
    block[start] = length & 0xFF;
    block[start + 1] = length >> 8;
  };

  constexpr size_t FixedFileInfoSize = 52;
  const auto &v = Resource.Version;
  const uint32_t versionMS = uint32_t{v[0]} << 16 | v[1];
  const uint32_t versionLS = uint32_t{v[2]} << 16 | v[3];
  const size_t root = begin("VS_VERSION_INFO", FixedFileInfoSize, false);
  for (const uint32_t field : {
           0xFEEF04BDu,                                           // signature
           0x00010000u,                                           // structure version 1.0
           versionMS, versionLS, versionMS, versionLS, 0x3Fu, 0u, // flags mask and flags
           0u,                                                    // operating system: unknown
           1u,                                                    // file type: application
           0u, 0u, 0u                                             // subtype and date
       })
    dword(field);

  const size_t stringInfo = begin("StringFileInfo", 0, true);
  const size_t table = begin(Resource.StringTable, 0, true);
  for (const VersionString &string : Resource.Strings) {
    const std::vector<char16_t> value = Utf8ToUtf16(string.Value);
    const size_t node = begin(string.Name, value.size() + 1, true);
    text(value);
    end(node);
  }
  end(table);
  end(stringInfo);

  if (!Resource.Translations.empty()) {
    const size_t varInfo = begin("VarFileInfo", 0, true);
    const size_t var = begin("Translation", 4 * Resource.Translations.size(), false);
    for (const VersionTranslation &translation : Resource.Translations) {
      word(translation.Language);
      word(translation.CodePage);
    }
    end(var);
    end(varInfo);
  }
  end(root);
  return block;
}

// The size of the version block of Resource. A function of its own, so that the block it measures
// is freed inside it: clang does not free a temporary of a template argument at compile time.
template <const VersionResource &Resource> consteval size_t VersionBlockSize() {
  return VersionBlockBytes(Resource).size();
}

// The version block of Resource as an array that a program can place in a section of its own.
template <const VersionResource &Resource> consteval auto VersionBlockArray() {
  const std::vector<uint8_t> bytes = VersionBlockBytes(Resource);
  std::array<uint8_t, VersionBlockSize<Resource>()> block{};
  std::ranges::copy(bytes, block.begin());
  return block;
}

} // namespace rtl
