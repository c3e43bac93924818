#include "platform/rtl/versionblock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/codepage.h"

#include <algorithm>

namespace rtl {

namespace {

// Raised by a read that leaves the file or a structure that points nowhere; FindVersionBlock
// turns it into "no version block", so it never leaves this file.
struct Malformed {};

// A little-endian number made of Bytes.
uint64_t LittleEndian(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;)
    value = value << 8 | bytes[i];
  return value;
}

// Bytes whose fields are read only inside their bounds.
class Bytes {
public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}

  uint64_t Size() const { return data_.size(); }
  std::span<const uint8_t> Range(uint64_t offset, uint64_t size) const {
    if (offset > data_.size() || size > data_.size() - offset)
      throw Malformed();
    return data_.subspan(offset, size);
  }
  uint8_t U8(uint64_t offset) const { return Range(offset, 1)[0]; }
  uint16_t U16(uint64_t offset) const { return LittleEndian(Range(offset, 2)); }
  uint32_t U32(uint64_t offset) const { return LittleEndian(Range(offset, 4)); }
  uint64_t U64(uint64_t offset) const { return LittleEndian(Range(offset, 8)); }

private:
  std::span<const uint8_t> data_;
};

// PE/COFF: the DOS header points to the PE signature, which the COFF header and the optional
// header follow; the section table comes after the optional header.
constexpr uint16_t DosSignature = 0x5A4D;    // "MZ"
constexpr uint32_t PeSignature = 0x00004550; // "PE\0\0"
constexpr uint64_t PeOffsetField = 0x3C;     // e_lfanew
constexpr uint16_t Pe32Magic = 0x10B;        // data directories at 96 of the optional header
constexpr uint16_t Pe32PlusMagic = 0x20B;    // data directories at 112
constexpr uint32_t ResourceDirectoryIndex = 2;
constexpr uint64_t SectionHeaderSize = 40;
constexpr uint16_t RtVersion = 16;
constexpr uint32_t SubdirectoryFlag = 0x80000000; // of an entry's offset in a resource directory

// The sections of a PE file, which say where the bytes of a relative virtual address are.
class PeImage {
public:
  PeImage(const Bytes &file, uint64_t sectionTable, uint16_t sectionCount)
      : file_(file), sections_(file.Range(sectionTable, sectionCount * SectionHeaderSize)) {}

  // The Size bytes at Rva, which must all lie in the raw data of one section.
  std::span<const uint8_t> At(uint64_t rva, uint64_t size) const {
    for (uint64_t header = 0; header < sections_.Size(); header += SectionHeaderSize) {
      const uint32_t virtualSize = sections_.U32(header + 8);
      const uint32_t address = sections_.U32(header + 12);
      const uint32_t rawSize = sections_.U32(header + 16);
      // Raw data is padded to the file alignment, and only the virtual size of it is loaded; old
      // linkers leave the virtual size 0.
      const uint64_t extent = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
      if (rva >= address && rva - address < extent) {
        if (size > extent - (rva - address))
          throw Malformed();
        return file_.Range(sections_.U32(header + 20) + (rva - address), size);
      }
    }
    throw Malformed();
  }
  uint16_t U16(uint64_t rva) const { return LittleEndian(At(rva, 2)); }
  uint32_t U32(uint64_t rva) const { return LittleEndian(At(rva, 4)); }

private:
  const Bytes &file_;
  Bytes sections_;
};

// The data offset of an entry of the resource directory at Rva: of the entry with the ID Id, or of
// the first entry when Id is nullopt. Named entries come first, then those with an ID.
std::optional<uint32_t> ResourceEntry(const PeImage &image, uint64_t rva,
                                      std::optional<uint16_t> id) {
  const uint32_t named = image.U16(rva + 12);
  const uint32_t count = named + image.U16(rva + 14);
  // One look-up for all the entries keeps a hostile count from costing a walk of the section
  // table per entry.
  const Bytes entries(image.At(rva + 16, 8 * uint64_t{count}));
  for (uint32_t i = id ? named : 0; i < count; ++i)
    if (!id || entries.U32(8 * i) == *id)
      return entries.U32(8 * i + 4);
  return std::nullopt;
}

std::span<const uint8_t> PeVersionBlock(const Bytes &file) {
  const uint32_t signature = file.U32(PeOffsetField);
  if (file.U32(signature) != PeSignature)
    return {};
  const uint64_t coff = signature + uint64_t{4};
  const uint16_t sectionCount = file.U16(coff + 2);
  const uint16_t optionalSize = file.U16(coff + 16);
  const uint64_t optional = coff + 20;
  const uint16_t magic = file.U16(optional);
  if (magic != Pe32Magic && magic != Pe32PlusMagic)
    return {};
  const uint64_t directories = magic == Pe32Magic ? 96 : 112;
  const uint64_t resources = directories + 8 * ResourceDirectoryIndex;
  // The directory count comes just before the directories.
  if (file.U32(optional + directories - 4) <= ResourceDirectoryIndex ||
      resources + 8 > optionalSize)
    return {};
  const uint64_t root = file.U32(optional + resources);
  if (root == 0)
    return {};

  // Offsets in the resource tree count from its root, but the data entry at the end of the path
  // gives the address of the data in the image.
  const PeImage image(file, optional + optionalSize, sectionCount);
  const auto type = ResourceEntry(image, root, RtVersion);
  if (!type || (*type & SubdirectoryFlag) == 0)
    return {};
  const auto name = ResourceEntry(image, root + (*type & ~SubdirectoryFlag), std::nullopt);
  if (!name || (*name & SubdirectoryFlag) == 0)
    return {};
  const auto language = ResourceEntry(image, root + (*name & ~SubdirectoryFlag), std::nullopt);
  if (!language || (*language & SubdirectoryFlag) != 0)
    return {};
  const uint64_t data = root + *language;
  return image.At(image.U32(data), image.U32(data + 4));
}

// ELF: the header gives the section header table and which section holds the section names.
constexpr uint32_t ElfSignature = 0x464C457F; // "\x7F" "ELF"
constexpr uint8_t ElfClass64 = 2;
constexpr uint8_t ElfLittleEndian = 1;
constexpr uint64_t ElfSectionHeaderSize = 64;
constexpr uint32_t ElfNoBits = 8; // a section that takes no room in the file

// The name at Offset of a section-name table; a name must end with a zero inside the table.
std::string_view SectionName(const Bytes &names, uint64_t offset) {
  if (offset > names.Size())
    throw Malformed();
  const auto rest = names.Range(offset, names.Size() - offset);
  const auto end = std::find(rest.begin(), rest.end(), 0);
  if (end == rest.end())
    throw Malformed();
  return {reinterpret_cast<const char *>(rest.data()), static_cast<size_t>(end - rest.begin())};
}

std::span<const uint8_t> ElfVersionBlock(const Bytes &file) {
  if (file.U8(4) != ElfClass64 || file.U8(5) != ElfLittleEndian)
    return {};
  const uint64_t tableOffset = file.U64(0x28);
  const uint16_t entrySize = file.U16(0x3A);
  const uint16_t count = file.U16(0x3C);
  const uint16_t namesIndex = file.U16(0x3E);
  if (entrySize < ElfSectionHeaderSize || namesIndex >= count)
    return {};
  const Bytes table(file.Range(tableOffset, uint64_t{count} * entrySize));
  const auto header = [&](uint64_t i) { return Bytes(table.Range(i * entrySize, entrySize)); };
  const auto contents = [&](const Bytes &section) {
    return file.Range(section.U64(24), section.U64(32));
  };

  const Bytes names(contents(header(namesIndex)));
  for (uint16_t i = 0; i < count; ++i) {
    const Bytes section = header(i);
    if (section.U32(4) != ElfNoBits && SectionName(names, section.U32(0)) == VersionSectionName)
      return contents(section);
  }
  return {};
}

// A version node: wLength, wValueLength, wType, the key, the value and the children.
struct Node {
  std::string Key;
  std::span<const uint8_t> Value;
  std::span<const uint8_t> Children;
  size_t Length; // without the padding that may follow
};

constexpr uint16_t TextType = 1; // wValueLength counts UTF-16 characters, not bytes
constexpr size_t NodeHeaderSize = 6;

size_t Align32(size_t offset) { return (offset + 3) & ~size_t{3}; }

uint16_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return LittleEndian(bytes.subspan(offset, 2));
}

// The node at the start of Bytes; nullopt when it does not fit in them. A value or children
// that overrun the node are cut at its end.
std::optional<Node> ReadNode(std::span<const uint8_t> bytes) {
  if (bytes.size() < NodeHeaderSize)
    return std::nullopt;
  const size_t length = Word(bytes, 0);
  if (length < NodeHeaderSize || length > bytes.size())
    return std::nullopt;
  const auto node = bytes.first(length);
  size_t keyEnd = NodeHeaderSize;
  while (keyEnd + 2 <= length && Word(node, keyEnd) != 0)
    keyEnd += 2;
  if (keyEnd + 2 > length)
    return std::nullopt;

  const size_t value = std::min(Align32(keyEnd + 2), length);
  const size_t valueLength = Word(node, 2);
  const size_t valueSize =
      std::min(Word(node, 4) == TextType ? 2 * valueLength : valueLength, length - value);
  const size_t children = std::min(Align32(value + valueSize), length);
  return Node{VersionText(node.subspan(NodeHeaderSize, keyEnd - NodeHeaderSize)),
              node.subspan(value, valueSize), node.subspan(children), length};
}

bool SameKey(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

std::optional<Node> Child(const Node &parent, std::string_view key) {
  for (size_t at = 0; at < parent.Children.size();) {
    const auto child = ReadNode(parent.Children.subspan(at));
    if (!child)
      return std::nullopt;
    if (SameKey(child->Key, key))
      return child;
    at = Align32(at + child->Length);
  }
  return std::nullopt;
}

// A regular file mapped for reading, so that a large program costs no more than the pages the
// look-up touches. Empty when the file cannot be opened or mapped, or is not a regular file.
class MappedFile {
public:
  explicit MappedFile(const std::filesystem::path &path) {
    // Not blocking keeps a named pipe from stopping the open; it is then no regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void *data = ::mmap(nullptr, status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED)
        bytes_ = {static_cast<const uint8_t *>(data), static_cast<size_t>(status.st_size)};
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (!bytes_.empty())
      ::munmap(const_cast<uint8_t *>(bytes_.data()), bytes_.size());
  }
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;

  std::span<const uint8_t> Contents() const { return bytes_; }

private:
  std::span<const uint8_t> bytes_;
};

} // namespace

std::span<const uint8_t> FindVersionBlock(std::span<const uint8_t> file) {
  const Bytes bytes(file);
  try {
    if (bytes.U16(0) == DosSignature)
      return PeVersionBlock(bytes);
    if (bytes.U32(0) == ElfSignature)
      return ElfVersionBlock(bytes);
  } catch (const Malformed &) {
  }
  return {};
}

std::vector<uint8_t> GetFileVersionInfo(const std::filesystem::path &FileName) {
  const MappedFile file(FileName);
  const auto block = FindVersionBlock(file.Contents());
  return {block.begin(), block.end()};
}

std::optional<std::span<const uint8_t>> VerQueryValue(std::span<const uint8_t> Block,
                                                      std::string_view SubBlock) {
  std::optional<Node> node = ReadNode(Block);
  for (size_t start = 0; node && start < SubBlock.size();) {
    const size_t end = std::min(SubBlock.find('\\', start), SubBlock.size());
    const auto key = SubBlock.substr(start, end - start);
    if (!key.empty())
      node = Child(*node, key);
    start = end + 1;
  }
  if (!node)
    return std::nullopt;
  return node->Value;
}

std::string VersionText(std::span<const uint8_t> Value) {
  size_t length = 0; // up to the terminating zero
  while (length + 2 <= Value.size() && Word(Value, length) != 0)
    length += 2;
  return Utf16ToUtf8(std::string_view(reinterpret_cast<const char *>(Value.data()), length), false);
}

std::vector<uint16_t> VersionWords(std::span<const uint8_t> Value) {
  std::vector<uint16_t> words;
  for (size_t i = 0; i + 2 <= Value.size(); i += 2)
    words.push_back(Word(Value, i));
  return words;
}

} // namespace rtl
