/*
 * Decompresses a release package in memory, 64 KiB at a time, and walks the tar stream inside it
 * without writing to disk. check_release_archive drives zlib and hands each piece to
 * TarWalker::feed, which gathers 512-byte headers, judges them and passes over the members' data.
 * An 'L' or 'x' entry is no member itself but can set the name of the next one. The first failure
 * ends the walk, and a package passes only after finish has confirmed that the archive was
 * complete.
 */
#include "updater/archive_check.hpp"

#include <zlib.h>

#include <optional>
#include <vector>

namespace tarvik::updater {
namespace {

constexpr size_t kBlock = 512;
constexpr const char* kBadArchive = "The update package is not a valid archive.";

// Reads an octal or base-256 number field of a tar header.
std::optional<uint64_t> header_number(const unsigned char* field, size_t size) {
  // A set top bit marks the base-256 form: the remaining bits are one big-endian number, so final
  // bytes 01 00 after an 80 and zeros mean 256.
  if (field[0] & 0x80) {
    uint64_t value = field[0] & 0x7F;
    for (size_t i = 1; i < size; ++i) {
      // Refuses a value whose top byte would be lost by the shift below.
      if (value >> 56) return std::nullopt;
      value = (value << 8) | field[i];
    }
    return value;
  }
  uint64_t value = 0;
  size_t i = 0;
  while (i < size && field[i] == ' ') ++i;
  bool any = false;
  for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
    // Stops before the multiplication by eight can overflow 64 bits. The octal text "00000001750"
    // gives 1000.
    if (value >> 60) return std::nullopt;
    value = value * 8 + (field[i] - '0');
    any = true;
  }
  // After the digits only spaces and NULs may follow, so a field such as "12x" is refused instead
  // of being read as 12. A field without digits has no value either.
  for (; i < size; ++i)
    if (field[i] != ' ' && field[i] != 0) return std::nullopt;
  if (!any) return std::nullopt;
  return value;
}

// The size bounds the search because a name that fills its whole field has no closing NUL.
std::string field_text(const unsigned char* field, size_t size) {
  size_t length = 0;
  while (length < size && field[length]) ++length;
  return std::string(reinterpret_cast<const char*>(field), length);
}

bool checksum_holds(const unsigned char* header) {
  auto stored = header_number(header + 148, 8);
  if (!stored) return false;
  uint64_t sum = 0;
  // The checksum field itself (bytes 148 to 155) counts as eight spaces, because the sum was
  // formed before it was filled in.
  for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return sum == *stored;
}

// A member name that stays inside the folder it is unpacked into.
bool safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // A NUL can arrive through a long name or a pax record; code that uses C strings would see a
  // shorter name than the one judged here.
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Only a whole part counts: "a/../b" and "a/.." are refused, while "a..b" passes. Empty parts,
    // as after the slash of "folder/", are accepted.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The "path" record of a pax extended header, when it has one.
std::optional<std::string> pax_path(std::string_view records, bool& malformed) {
  std::optional<std::string> path;
  while (!records.empty()) {
    size_t space = records.find(' ');
    if (space == std::string_view::npos) break;
    size_t length = 0;
    for (char c : records.substr(0, space)) {
      // Checking the length at every digit also keeps a long row of digits from overflowing it.
      if (c < '0' || c > '9' || length > records.size()) { malformed = true; return path; }
      length = length * 10 + static_cast<size_t>(c - '0');
    }
    // A record's length counts its own digits, the space and the final line end. "12 path=a/b"
    // plus its line end is 12 bytes, so the record taken below is 12 - 2 - 2 = 8 characters,
    // "path=a/b". A length that does not reach past the space would make that subtraction wrap.
    if (length <= space + 1 || length > records.size()) { malformed = true; return path; }
    std::string_view record = records.substr(space + 1, length - space - 2);
    if (size_t eq = record.find('='); eq != std::string_view::npos) {
      std::string_view key = record.substr(0, eq);
      // A later path record replaces an earlier one.
      if (key == "path") path = std::string(record.substr(eq + 1));
      if (key == "linkpath") malformed = true;  // links are never allowed
    }
    records.remove_prefix(length);
  }
  return path;
}

// Walks the decompressed stream block by block.
class TarWalker {
 public:
  explicit TarWalker(const ArchiveLimits& limits) : limits_(limits) {}

  // Accepts pieces of any size: what is unfinished at the end of one (a partial header, data still
  // to skip, a name being collected) stays in the members for the next call.
  Status feed(const unsigned char* data, size_t size) {
    while (size > 0) {
      if (ended_) {
        // after the end marker only zero blocks may follow
        for (size_t i = 0; i < size; ++i)
          if (data[i]) return make_error(kBadArchive);
        return {};
      }
      if (skip_ > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(skip_, size));
        if (collecting_) collected_.append(reinterpret_cast<const char*>(data), n);
        skip_ -= n, data += n, size -= n;
        if (skip_ == 0 && collecting_) {
          // The collected bytes include the padding to a full block; a record of 30 bytes arrives
          // as 512 and is cut back to 30.
          collected_.resize(collect_size_);
          if (auto s = finish_extension(); !s) return s;
        }
        continue;
      }
      size_t n = std::min(kBlock - block_.size(), size);
      block_.append(reinterpret_cast<const char*>(data), n);
      data += n, size -= n;
      if (block_.size() == kBlock) {
        auto s = header(reinterpret_cast<const unsigned char*>(block_.data()));
        block_.clear();
        if (!s) return s;
      }
    }
    return {};
  }

  // To be called once all data was fed. A stream that stops inside a header, inside a member's
  // data or before the zero block fails here, and so does an archive with no members.
  Status finish() const {
    if (!ended_ || skip_ > 0 || !block_.empty() || members_ == 0) return make_error(kBadArchive);
    return {};
  }

 private:
  Status header(const unsigned char* h) {
    bool zero = true;
    for (size_t i = 0; i < kBlock; ++i) zero &= h[i] == 0;
    if (zero) {
      ended_ = true;
      return {};
    }
    if (!checksum_holds(h)) return make_error(kBadArchive);
    auto size = header_number(h + 124, 12);
    if (!size) return make_error(kBadArchive);
    char type = static_cast<char>(h[156]);
    // Member data fills whole blocks: size 1 takes 512 bytes, 513 takes 1024, and 0 takes none.
    uint64_t padded = (*size + kBlock - 1) / kBlock * kBlock;

    if (type == 'L' || type == 'x') {  // a long name or pax record for the next member
      // These contents are held in memory, unlike a member's data, so they have a small cap of
      // their own.
      if (*size > 64 * 1024) return make_error(kBadArchive);
      collecting_ = true;
      collect_type_ = type;
      collect_size_ = static_cast<size_t>(*size);
      collected_.clear();
      skip_ = padded;
      // With no data to skip, feed would never reach its own call of finish_extension.
      if (skip_ == 0) return finish_extension();
      return {};
    }
    std::string name = field_text(h, 100);
    // a POSIX ustar header carries a name prefix; the GNU form keeps other fields there
    if (std::string_view(reinterpret_cast<const char*>(h + 257), 6) == std::string_view("ustar\0", 6)) {
      std::string prefix = field_text(h + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    if (next_name_) name = *next_name_;
    // A long name holds for one member only; left in place, it would hide the names of the members
    // after it.
    next_name_.reset();

    // Type NUL is the old mark of a regular file and '7' a contiguous one, which is treated like a
    // regular file.
    bool regular = type == '0' || type == '\0' || type == '7';
    bool directory = type == '5';
    if (!regular && !directory)
      return make_error("The update package holds something other than files and folders: " + name);
    if (!safe_name(name)) return make_error("The update package holds a name outside its folder: " + name);
    if (++members_ > limits_.max_members) return make_error("The update package holds too many files.");
    unpacked_ += *size;
    if (unpacked_ > limits_.max_unpacked_bytes) return make_error("The update package is too large when unpacked.");
    skip_ = padded;
    return {};
  }

  Status finish_extension() {
    collecting_ = false;
    if (collect_type_ == 'L') {
      std::string name = collected_;
      while (!name.empty() && name.back() == '\0') name.pop_back();
      next_name_ = name;
    } else {
      bool malformed = false;
      auto path = pax_path(collected_, malformed);
      if (malformed) return make_error(kBadArchive);
      if (path) next_name_ = *path;
    }
    return {};
  }

  // Held by reference, so the limits must outlive the walker.
  const ArchiveLimits& limits_;
  std::string block_;
  uint64_t skip_ = 0;
  bool collecting_ = false;
  char collect_type_ = 0;
  size_t collect_size_ = 0;
  std::string collected_;
  std::optional<std::string> next_name_;
  bool ended_ = false;
  uint64_t members_ = 0;
  uint64_t unpacked_ = 0;
};

}  // namespace

Status check_release_archive(std::string_view gzip_bytes, const ArchiveLimits& limits) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept the gzip format only, not a bare zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return make_error(kBadArchive);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip_bytes.data()));
  stream.avail_in = static_cast<uInt>(gzip_bytes.size());
  TarWalker walker(limits);
  std::vector<unsigned char> out(64 * 1024);
  uint64_t total = 0;
  Status outcome;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      outcome = make_error(kBadArchive);
      break;
    }
    size_t produced = out.size() - stream.avail_out;
    total += produced;
    // the stream itself is bounded too: the caps plus the headers' blocks
    if (total > limits.max_unpacked_bytes + (limits.max_members * 2 + 64) * kBlock) {
      outcome = make_error("The update package is too large when unpacked.");
      break;
    }
    if (auto fed = walker.feed(out.data(), produced); !fed) {
      outcome = fed;
      break;
    }
    if (produced == 0 && stream.avail_in == 0 && rc != Z_STREAM_END) {
      outcome = make_error(kBadArchive);
      break;
    }
  }
  // Read before inflateEnd. Input left over after the end of the gzip stream, such as a second
  // gzip stream, makes the package invalid.
  bool trailing = stream.avail_in != 0;
  inflateEnd(&stream);
  if (!outcome) return outcome;
  if (trailing) return make_error(kBadArchive);
  return walker.finish();
}

}  // namespace tarvik::updater
