/*
 * Builds what the updater tests feed in: tar archives assembled block by block in memory and
 * packed with zlib, and keys and signatures made by running minisign. make_tar appends headers,
 * contents and padding to one string, which make_tar_gz passes to gzip. The minisign helpers start
 * the tool through run_command and read back the files it wrote, so a pair must be made before it
 * can sign.
 */
#include "updater_test_support.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarvik::testing {
namespace fs = std::filesystem;
namespace {

// Writes size - 1 zero-padded octal digits and a NUL: 13 in a 12-byte field becomes 00000000015.
// The value must fit in those digits.
void octal(char* field, size_t size, unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(size - 1), value);
  std::memcpy(field, text, size - 1);
  field[size - 1] = '\0';
}

std::string header(const std::string& name, char type, size_t size, const std::string& link, unsigned mode,
                   const std::string& prefix = "") {
  std::string block(512, '\0');
  char* h = block.data();
  std::memcpy(h, name.data(), std::min<size_t>(name.size(), 100));
  octal(h + 100, 8, mode);
  octal(h + 108, 8, 0);
  octal(h + 116, 8, 0);
  octal(h + 124, 12, size);
  octal(h + 136, 12, 1700000000);
  h[156] = type;
  std::memcpy(h + 157, link.data(), std::min<size_t>(link.size(), 100));
  std::memcpy(h + 257, "ustar", 6);
  std::memcpy(h + 263, "00", 2);
  std::memcpy(h + 345, prefix.data(), std::min<size_t>(prefix.size(), 155));
  if (type == '3') {
    octal(h + 329, 8, 1);
    octal(h + 337, 8, 3);
  }
  // The checksum is summed with its own field full of spaces and after the other fields are set;
  // changing a byte later would make it wrong.
  std::memset(h + 148, ' ', 8);
  unsigned sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  std::snprintf(h + 148, 8, "%06o", sum);
  h[155] = ' ';
  return block;
}

// Fills up to the next 512-byte block: 1300 bytes get 236 more, and the outer modulo gives a full
// block 0 rather than 512.
void pad(std::string& out) { out.append((512 - out.size() % 512) % 512, '\0'); }

}  // namespace

std::string gzip(const std::string& raw) {
  z_stream s{};
  // Adding 16 to the window bits selects the gzip wrapper.
  if (deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate");
  std::string out(deflateBound(&s, raw.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  s.avail_in = static_cast<uInt>(raw.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// The size comes from the caller and not from m.content, so a header can claim any length.
std::string tar_header(const TarMember& m, size_t size) {
  return header(m.name, m.type, size, m.link, m.mode, m.prefix);
}

std::string make_tar(const std::vector<TarMember>& members) {
  std::string raw;
  for (const auto& m : members) {
    if (!m.pax.empty()) {
      std::string records;
      for (const auto& [key, value] : m.pax) {
        std::string body = " " + key + "=" + value + "\n";
        // A pax record starts with its own total length, digits included, so the length is raised
        // until it fits: a body of 9 bytes starts at 10, needs 2 + 9 = 11, and stops at 11.
        size_t length = body.size() + 1;
        while (std::to_string(length).size() + body.size() != length) ++length;
        records += std::to_string(length) + body;
      }
      raw += header("PaxHeaders/member", 'x', records.size(), "", 0644);
      raw += records;
      pad(raw);
    }
    if (m.name.size() > 100) {
      // The closing NUL counts in the record's size: a name of 101 bytes gives 102.
      std::string long_name = m.name + '\0';
      raw += header("././@LongLink", 'L', long_name.size(), "", 0644);
      raw += long_name;
      pad(raw);
    }
    if (m.link.size() > 100) {
      std::string long_link = m.link + '\0';
      raw += header("././@LongLink", 'K', long_link.size(), "", 0644);
      raw += long_link;
      pad(raw);
    }
    raw += header(m.name, m.type, m.content.size(), m.link, m.mode, m.prefix);
    raw += m.content;
    pad(raw);
  }
  raw.append(1024, '\0');
  return raw;
}

std::string make_tar_gz(const std::vector<TarMember>& members) { return gzip(make_tar(members)); }

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tarvik-updater-XXXXXX").string();
  // mkdtemp replaces the X's in the pattern itself, so path_ is taken from it afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Gives -1 when the command cannot be started or a signal ends it. argv must at least name the
// program, which is looked up in PATH; only its standard output is silenced.
int run_command(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  std::vector<std::string> copy = argv;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, with no error.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string base64(const std::string& bytes) {
  // sodium counts the closing NUL in the encoded length (3 bytes give 5), so the string is cut
  // back to its text below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

MinisignPair make_minisign_pair(const fs::path& dir, const std::string& name) {
  MinisignPair pair{dir / (name + ".key"), dir / (name + ".pub"), ""};
  // -W makes a key without a password, so the run waits for no input.
  if (run_command({"minisign", "-G", "-W", "-q", "-p", pair.public_key.string(), "-s", pair.secret_key.string()}) != 0)
    throw std::runtime_error("minisign -G failed");
  pair.pubkey_base64 = base64(read_text(pair.public_key));
  return pair;
}

std::string minisign_sign(const MinisignPair& pair, const fs::path& file, bool legacy,
                          const std::string& trusted_comment) {
  std::vector<std::string> argv = {"minisign", "-S",          "-q", "-s",           pair.secret_key.string(),
                                   "-m",       file.string(), "-t", trusted_comment};
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  if (run_command(argv) != 0) throw std::runtime_error("minisign -S failed");
  return read_text(file.string() + ".minisig");
}

}  // namespace tarvik::testing
