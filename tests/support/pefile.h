// A small Windows PE file built in memory, for the tests that read version blocks out of one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace fixture {

// Writes the Size low bytes of Value at Offset, least significant first.
inline void PutLittleEndian(std::vector<uint8_t> &bytes, size_t offset, uint64_t value,
                            size_t size) {
  for (size_t i = 0; i < size; ++i)
    bytes.at(offset + i) = static_cast<uint8_t>(value >> 8 * i);
}

// A PE file with one section, ".rsrc", whose resource tree leads from RT_VERSION (16) through the
// name 1 and the language 0x0405 to Block, which ends the file. An RT_ICON (3) type with an empty
// directory comes before RT_VERSION, so that only a look-up by type finds the block.
class PeFile {
public:
  enum class Format { Pe32, Pe32Plus };

  // Where the parts are: the optional header, the resource section's address and file offset, and
  // the offsets of the resource tree inside the section.
  static constexpr size_t OptionalHeader = 0x58;
  static constexpr uint32_t ResourceRva = 0x1000;
  static constexpr size_t ResourceOffset = 0x200;
  static constexpr size_t TypeDirectory = 0x00;
  static constexpr size_t IconDirectory = 0x20;
  static constexpr size_t NameDirectory = 0x30;
  static constexpr size_t LanguageDirectory = 0x48;
  static constexpr size_t DataEntry = 0x60;
  static constexpr size_t BlockStart = 0x70;
  static constexpr size_t SubdirectoryFlag = 0x80000000;

  PeFile(std::span<const uint8_t> block, Format format = Format::Pe32Plus) : format_(format) {
    const uint32_t resourceSize = static_cast<uint32_t>(BlockStart + block.size());
    Bytes.resize(InSection(resourceSize));
    Put16(0, 0x5A4D);    // "MZ"
    Put32(0x3C, 0x40);   // e_lfanew
    Put32(0x40, 0x4550); // "PE\0\0"
    Put16(0x44, format == Format::Pe32 ? 0x014C : 0x8664);
    Put16(0x46, 1); // one section
    Put16(0x54, static_cast<uint16_t>(SectionHeader() - OptionalHeader));
    Put16(0x56, 0x0022); // an executable image
    Put16(OptionalHeader, format == Format::Pe32 ? 0x10B : 0x20B);
    Put32(DataDirectories() - 4, 16); // how many there are
    Put32(ResourceDirectory(), ResourceRva);
    Put32(ResourceDirectory() + 4, resourceSize);

    const size_t section = SectionHeader();
    const std::string_view name = ".rsrc";
    std::copy(name.begin(), name.end(), Bytes.begin() + section);
    Put32(section + 8, resourceSize);
    Put32(section + 12, ResourceRva);
    Put32(section + 16, resourceSize);
    Put32(section + 20, ResourceOffset);

    Directory(TypeDirectory,
              {{3, SubdirectoryFlag | IconDirectory}, {16, SubdirectoryFlag | NameDirectory}});
    Directory(IconDirectory, {});
    Directory(NameDirectory, {{1, SubdirectoryFlag | LanguageDirectory}});
    Directory(LanguageDirectory, {{0x0405, DataEntry}});
    Put32(InSection(DataEntry), ResourceRva + BlockStart);
    Put32(InSection(DataEntry) + 4, static_cast<uint32_t>(block.size()));
    std::copy(block.begin(), block.end(), Bytes.begin() + InSection(BlockStart));
  }

  size_t DataDirectories() const { return OptionalHeader + (format_ == Format::Pe32 ? 96 : 112); }
  // The third data directory: address and size of the resource tree.
  size_t ResourceDirectory() const { return DataDirectories() + 2 * 8; }
  // The header of ".rsrc" in the section table, just after the optional header.
  size_t SectionHeader() const { return OptionalHeader + (format_ == Format::Pe32 ? 224 : 240); }

  // The file offset of an offset inside the resource section.
  static constexpr size_t InSection(size_t offset) { return ResourceOffset + offset; }
  // The file offset of entry Index of the resource directory at Directory: its ID, then its offset.
  static constexpr size_t EntryOf(size_t directory, size_t index) {
    return InSection(directory) + 16 + 8 * index;
  }

  void Put16(size_t offset, uint16_t value) { PutLittleEndian(Bytes, offset, value, 2); }
  void Put32(size_t offset, uint32_t value) { PutLittleEndian(Bytes, offset, value, 4); }

  std::vector<uint8_t> Bytes;

private:
  struct Entry {
    uint32_t Id;
    uint32_t Offset;
  };
  // A resource directory at Offset of the section, with ID entries only.
  void Directory(size_t offset, std::initializer_list<Entry> entries) {
    Put16(InSection(offset) + 14, static_cast<uint16_t>(entries.size()));
    size_t index = 0;
    for (const Entry &entry : entries) {
      Put32(EntryOf(offset, index), entry.Id);
      Put32(EntryOf(offset, index) + 4, entry.Offset);
      ++index;
    }
  }

  Format format_;
};

} // namespace fixture
