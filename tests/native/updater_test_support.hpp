#pragma once
// Helpers for the updater tests: tar.gz archives written member by member (any member type, any
// name, so hostile archives can be made), minisign key pairs and signatures from Debian's
// `minisign`, and temporary folders.
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

struct TarMember {
  std::string name;
  char type = '0';  // '0' file, '5' folder, '2' symlink, '1' hard link, '3' character device
  std::string content;
  std::string link;
  unsigned mode = 0644;
  std::string prefix;  // the ustar name prefix (joined before the name with "/")
  // pax extended records written in an 'x' header before the member (e.g. {"size", "0"})
  std::vector<std::pair<std::string, std::string>> pax;
};

// An uncompressed ustar archive of the members, with its two zero blocks at the end. Names over
// 100 bytes get a GNU long-name record, links over 100 bytes a GNU long-link record. A file's
// content is written whatever its type, so a member can carry the bytes of hidden headers.
std::string make_tar(const std::vector<TarMember>& members);
// One tar header block of a member, as make_tar writes it.
std::string tar_header(const TarMember& member, size_t size);
std::string gzip(const std::string& raw);
// gzip(make_tar(members)).
std::string make_tar_gz(const std::vector<TarMember>& members);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a command (argument vector, no shell); answers its exit status.
int run_command(const std::vector<std::string>& argv);

// A minisign key pair made by `minisign -G -W` in `dir`; `pubkey_base64` is the base64 of the
// public key file, as the configuration holds it.
struct MinisignPair {
  std::filesystem::path secret_key;
  std::filesystem::path public_key;
  std::string pubkey_base64;
};
MinisignPair make_minisign_pair(const std::filesystem::path& dir, const std::string& name);

// Signs `file` with `minisign -S` (legacy form with `legacy`); answers the .minisig text.
std::string minisign_sign(const MinisignPair& pair, const std::filesystem::path& file, bool legacy = false,
                          const std::string& trusted_comment = "timestamp:1 file:package");

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);
std::string base64(const std::string& bytes);

}  // namespace tarvik::testing
