#include "updater/package_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace tarvik::updater {
namespace fs = std::filesystem;
namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr const char* kNotAnArchive = "The update package is not a valid archive.";

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A member name as an error text shows it: control characters replaced, long names shortened, so
// that a hostile name cannot split or flood a diagnostic line.
std::string shown(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 200)) {
    auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  if (name.size() > 200) out += "...";
  return out;
}

Error refuse(const std::string& why, std::string_view name) { return make_error(why + ": " + shown(name)); }

// The gzip stream of the package, inflated into the buffers that libarchive reads. The two most
// recent buffers stay intact, so that once the tar reader has seen the archive's end the bytes it
// had read ahead but not used can still be looked at.
class InflatingSource {
 public:
  InflatingSource(int fd, uint64_t max_out) : fd_(fd), max_out_(max_out) {
    ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
    for (auto& buffer : out_) buffer.resize(kChunk);
  }
  ~InflatingSource() {
    if (ok_) inflateEnd(&stream_);
  }
  InflatingSource(const InflatingSource&) = delete;
  InflatingSource& operator=(const InflatingSource&) = delete;

  static la_ssize_t read(struct archive* a, void* user, const void** buffer) {
    auto* self = static_cast<InflatingSource*>(user);
    self->current_ ^= 1;
    auto& out = self->out_[self->current_];
    auto produced = self->inflate_into(out.data(), out.size());
    if (!produced) {
      archive_set_error(a, EIO, "%s", produced.error().c_str());
      self->failure_ = produced.error();
      self->last_size_[self->current_] = 0;
      return ARCHIVE_FATAL;
    }
    self->last_size_[self->current_] = *produced;
    *buffer = out.data();
    return static_cast<la_ssize_t>(*produced);
  }

  // After the tar reader's end: the bytes it had not used and the rest of the stream are zeros
  // (tar pads its end to a whole record), and nothing follows the gzip stream. A failure is kept
  // as `failure()`, as a failure while the tar reader read is.
  Status check_tail(uint64_t consumed) {
    auto checked = tail_is_clean(consumed);
    if (!checked) failure_ = checked.error();
    return checked;
  }

  const std::string& failure() const { return failure_; }
  // The inflated stream's length so far (all of it after check_tail).
  uint64_t delivered() const { return delivered_; }

 private:
  Status tail_is_clean(uint64_t consumed) {
    uint64_t unread = delivered_ - consumed;
    for (int turn = 0; turn < 2 && unread > 0; ++turn) {
      size_t index = turn == 0 ? current_ : current_ ^ 1;
      size_t size = last_size_[index];
      size_t take = static_cast<size_t>(std::min<uint64_t>(unread, size));
      for (size_t i = size - take; i < size; ++i)
        if (out_[index][i] != 0) return make_error("data after its end");
      unread -= take;
    }
    if (unread > 0) return make_error("data after its end");
    std::vector<unsigned char> rest(kChunk);
    for (;;) {
      ASSIGN_OR_RETURN(auto produced, inflate_into(rest.data(), rest.size()));
      if (produced == 0) break;
      for (size_t i = 0; i < produced; ++i)
        if (rest[i] != 0) return make_error("data after its end");
    }
    return {};
  }

  // Inflates up to `size` bytes; 0 at the clean end of the gzip stream. A failure after some bytes
  // were produced is answered at the next call, so that the reader first gets what came before it.
  Result<size_t> inflate_into(unsigned char* out, size_t size) {
    if (!pending_.empty()) return make_error(pending_);
    if (!ok_) return make_error("not a gzip stream");
    if (ended_) return size_t{0};
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(size);
    std::string failed;
    while (stream_.avail_out > 0 && failed.empty()) {
      if (stream_.avail_in == 0) {
        ssize_t n;
        do n = ::read(fd_, in_.data(), in_.size());
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
          failed = n < 0 ? "could not be read" : "cut short";
          break;
        }
        stream_.next_in = in_.data();
        stream_.avail_in = static_cast<uInt>(n);
      }
      int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
        // Nothing may follow the compressed stream, not even a second gzip member.
        unsigned char probe;
        ssize_t n = 0;
        if (stream_.avail_in == 0) {
          do n = ::read(fd_, &probe, 1);
          while (n < 0 && errno == EINTR);
        }
        if (stream_.avail_in != 0 || n != 0) failed = "data after its end";
        break;
      }
      if (rc != Z_OK) failed = "damaged";
    }
    size_t produced = size - stream_.avail_out;
    delivered_ += produced;
    if (delivered_ > max_out_) failed = "too large when unpacked";
    if (!failed.empty()) {
      if (produced == 0 || failed == "too large when unpacked") return make_error(failed);
      pending_ = failed;
    }
    return produced;
  }

  int fd_;
  uint64_t max_out_;
  z_stream stream_{};
  bool ok_ = false;
  bool ended_ = false;
  std::array<unsigned char, kChunk> in_{};
  std::array<std::vector<unsigned char>, 2> out_;
  std::array<size_t, 2> last_size_{0, 0};
  size_t current_ = 1;
  uint64_t delivered_ = 0;
  std::string failure_;
  std::string pending_;
};

// The parts of a member name that stays inside the folder: no absolute name, no "..", "." and empty
// parts dropped. An empty result is the folder itself.
Result<std::vector<std::string>> name_parts(std::string_view name) {
  if (name.empty()) return refuse("The update package holds a member without a name", "");
  if (name.front() == '/') return refuse("The update package holds a name outside its folder", name);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return refuse("The update package holds a name outside its folder", name);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return refuse("The update package holds a name with control characters", name);
  }
  return parts;
}

// Opens (creating when missing) the folders leading to the member's last part, without following
// any link. Only this code writes into the folder, and it writes no links.
Result<Fd> open_parent(int root, const std::vector<std::string>& parts, std::string_view name) {
  Fd dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
      return refuse("The update could not be unpacked", name);
    Fd next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return refuse("The update package holds a file where a folder should be", name);
    dir = std::move(next);
  }
  return dir;
}

Status write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return make_error("write failed");
    data += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

// The refusal for a stream that failed while the tar reader read it.
Error stream_refusal(const InflatingSource& source, const std::string& where, std::string_view name) {
  if (source.failure() == "too large when unpacked")
    return refuse("The update package is too large when unpacked, " + where, name);
  if (source.failure() == "data after its end")
    return refuse("The update package holds data after its end, " + where, name);
  return refuse("The update package is damaged or cut short " + where, name);
}

struct ArchiveReader {
  struct archive* a = archive_read_new();
  ~ArchiveReader() { archive_read_free(a); }
};

}  // namespace

Status unpack_release_archive(const fs::path& package, const fs::path& into, const ArchiveLimits& limits) {
  Fd file(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file) return make_error("The update package could not be read.");
  Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root) return make_error("The update could not be unpacked.");

  // The inflated stream is bounded too: the caps plus the members' headers and records.
  uint64_t stream_cap = limits.max_unpacked_bytes + limits.max_members * 4096 + (1 << 20);
  InflatingSource source(file.get(), stream_cap);
  ArchiveReader reader;
  archive_read_support_format_tar(reader.a);
  if (archive_read_open(reader.a, &source, nullptr, &InflatingSource::read, nullptr) != ARCHIVE_OK)
    return make_error(kNotAnArchive);

  std::set<std::vector<std::string>> seen;
  std::string last;       // the last member read whole, for the texts about what follows it
  uint64_t last_end = 0;  // where it ends in the inflated stream (its data padded to a whole block)
  uint64_t members = 0;
  uint64_t unpacked = 0;
  std::vector<char> buffer(kChunk);
  for (;;) {
    struct archive_entry* entry = nullptr;
    int rc = archive_read_next_header(reader.a, &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) {
      // A header that does not read (or reads only with a warning) is refused with what came before.
      if (members == 0) return make_error(kNotAnArchive);
      return stream_refusal(source, "after", last);
    }
    const char* raw_name = archive_entry_pathname(entry);
    std::string name = raw_name ? raw_name : "";
    ASSIGN_OR_RETURN(auto parts, name_parts(name));

    auto type = archive_entry_filetype(entry);
    bool directory = type == AE_IFDIR;
    bool regular = type == AE_IFREG && !archive_entry_hardlink(entry) && !archive_entry_symlink(entry);
    if (!regular && !directory) return refuse("The update package holds something other than files and folders", name);
    if (regular && archive_entry_sparse_count(entry) > 0) return refuse("The update package holds a sparse file", name);
    if (regular && parts.empty()) return refuse("The update package holds a name outside its folder", name);
    if (!seen.insert(parts).second) return refuse("The update package holds the same name twice", name);
    if (++members > limits.max_members) return refuse("The update package holds too many files, at", name);
    int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    if (declared < 0 || (directory && declared != 0)) return refuse("The update package is damaged at", name);
    if (static_cast<uint64_t>(declared) > limits.max_unpacked_bytes - unpacked)
      return refuse("The update package is too large when unpacked, at", name);
    unpacked += static_cast<uint64_t>(declared);

    if (directory) {
      if (!parts.empty()) {
        ASSIGN_OR_RETURN(auto parent, open_parent(root.get(), parts, name));
        if (::mkdirat(parent.get(), parts.back().c_str(), 0755) != 0) {
          struct stat st {};
          bool folder = errno == EEXIST &&
                        ::fstatat(parent.get(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode);
          if (!folder) return refuse("The update package holds a folder where a file is", name);
        }
      }
      last = name;
      last_end = static_cast<uint64_t>(archive_filter_bytes(reader.a, 0));
      continue;
    }

    ASSIGN_OR_RETURN(auto parent, open_parent(root.get(), parts, name));
    mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
    Fd out(::openat(parent.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) return refuse("The update package holds a file where a folder is", name);
    uint64_t written = 0;
    for (;;) {
      la_ssize_t n = archive_read_data(reader.a, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) return stream_refusal(source, "at", name);
      written += static_cast<uint64_t>(n);
      if (written > static_cast<uint64_t>(declared)) return refuse("The update package is damaged at", name);
      if (!write_all(out.get(), buffer.data(), static_cast<size_t>(n)))
        return refuse("The update could not be written", name);
    }
    if (written != static_cast<uint64_t>(declared))
      return refuse("The update package is damaged or cut short at", name);
    ::fchmod(out.get(), mode);  // exactly these bits, whatever the process's umask
    last = name;
    last_end = (static_cast<uint64_t>(archive_filter_bytes(reader.a, 0)) + 511) / 512 * 512;
  }
  if (members == 0) return make_error(kNotAnArchive);
  if (auto tail = source.check_tail(static_cast<uint64_t>(archive_filter_bytes(reader.a, 0))); !tail)
    return stream_refusal(source, "after", last);
  // The archive's end is marked by two zero blocks: without them members may be missing.
  if (source.delivered() < last_end + 1024) return refuse("The update package is damaged or cut short after", last);
  ::syncfs(root.get());
  return {};
}

}  // namespace tarvik::updater
