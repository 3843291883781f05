// Any bytes as KIRO.CFG and KIRO.ID. Decoding gives records whose every
// text field is terminated inside its width with only zeros after it, whose
// numbers and option bytes are the stored bytes, and which encode and decode
// back to themselves. Through the files: loading KIRO.CFG gives the decoded
// record and the options its bytes turn on, and a save writes exactly the
// encoded record, or refuses a file that is not one record long and leaves
// it alone. A lookup in KIRO.ID finds the record a plain reading of the
// book finds, and a save changes the book exactly as a plain model of the
// save says, or refuses and changes nothing.
//
// Input: byte 0 the shapes (bit 0 KIRO.CFG cut or padded to one record,
// bit 1 KIRO.ID cut to whole records, bit 2 KIRO.ID empty, bits 3 to 5 what
// the save changes in the looked-up form), byte 1 the length of the ID
// looked up (at most 11), the ID, then the bytes of both files.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/sjis_text.h"
#include "config/id_book.h"
#include "config/settings.h"
#include "fuzz_support.h"
#include "platform/dos/system_paths.h"

using namespace kiro;

namespace {

// Every text field as the decoder promises it.
bool terminated(const char* field, std::size_t width) {
  const char* nul = static_cast<const char*>(std::memchr(field, 0, width));
  if (nul == nullptr) return false;
  for (const char* p = nul; p < field + width; ++p)
    if (*p != 0) return false;
  return true;
}

struct TextField {
  std::size_t offset, width;
};

constexpr TextField configTexts[] = {
    {cfg::userHandle, cfg::userHandleWidth}, {cfg::pcvanId, cfg::pcvanIdWidth}, {cfg::readDir, cfg::dirWidth},
    {cfg::writeDir, cfg::dirWidth},          {cfg::ishDir, cfg::dirWidth},      {cfg::responseDir, cfg::dirWidth},
    {cfg::editorPath, cfg::dirWidth},        {cfg::quoteMark, cfg::quoteMarkWidth},
    {cfg::resumeLogPath, cfg::resumeLogPathWidth},
};

bool inConfigText(std::size_t off) {
  for (const TextField& f : configTexts)
    if (off >= f.offset && off < f.offset + f.width) return true;
  if (off >= cfg::userCommands && off < cfg::optBeepOff) return true;
  return false;
}

// A text field of `bytes` as a reader must take it: up to the first NUL,
// at most width - 1 bytes, then zeros.
bool textAsStored(const std::uint8_t* got, const std::uint8_t* stored, std::size_t width) {
  std::size_t n = 0;
  while (n + 1 < width && stored[n] != 0) ++n;
  for (std::size_t i = 0; i < width; ++i)
    if (got[i] != (i < n ? stored[i] : 0)) return false;
  return true;
}

// decodeConfig over the defaults, against the bytes it was given.
void checkConfigDecoding(std::string_view file) {
  const ConfigBytes defaults = encodeConfig(defaultConfig());
  ConfigBytes merged = defaults;
  std::memcpy(merged.data(), file.data(), std::min(file.size(), merged.size()));
  ConfigRecord r = defaultConfig();
  decodeConfig(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r);
  const ConfigBytes out = encodeConfig(r);
  for (const TextField& f : configTexts) FUZZ_CHECK(textAsStored(out.data() + f.offset, merged.data() + f.offset, f.width));
  for (std::size_t c = 0; c < cfg::userCommandCount; ++c) {
    FUZZ_CHECK(terminated(r.userCommands[c], cfg::userCommandWidth));
    const std::size_t off = cfg::userCommands + c * cfg::userCommandWidth;
    FUZZ_CHECK(textAsStored(out.data() + off, merged.data() + off, cfg::userCommandWidth));
  }
  FUZZ_CHECK(terminated(r.userHandle, sizeof r.userHandle) && terminated(r.pcvanId, sizeof r.pcvanId) &&
             terminated(r.readDir, sizeof r.readDir) && terminated(r.writeDir, sizeof r.writeDir) &&
             terminated(r.ishDir, sizeof r.ishDir) && terminated(r.responseDir, sizeof r.responseDir) &&
             terminated(r.editorPath, sizeof r.editorPath) && terminated(r.quoteMark, sizeof r.quoteMark) &&
             terminated(r.resumeLogPath, sizeof r.resumeLogPath));
  for (std::size_t off = 0; off < cfg::recordSize; ++off)
    if (!inConfigText(off)) FUZZ_CHECK(out[off] == merged[off]);
  ConfigRecord again = defaultConfig();
  decodeConfig(out.data(), out.size(), again);
  FUZZ_CHECK(again == r && encodeConfig(again) == out);
}

void checkIdDecoding(std::string_view file) {
  for (std::size_t at = 0; at + idrec::recordSize <= file.size(); at += idrec::recordSize) {
    IdBytes bytes;
    std::memcpy(bytes.data(), file.data() + at, bytes.size());
    const IdRecord r = decodeIdRecord(bytes);
    FUZZ_CHECK(terminated(r.memberId, sizeof r.memberId) && terminated(r.handle1, sizeof r.handle1) &&
               terminated(r.handle2, sizeof r.handle2));
    for (const auto& memo : r.memo) FUZZ_CHECK(terminated(memo, sizeof memo));
    const IdBytes out = encodeIdRecord(r);
    FUZZ_CHECK(textAsStored(out.data(), bytes.data(), idrec::memberIdWidth));
    for (std::size_t off = idrec::handle1; off < idrec::recordSize; off += idrec::textWidth)
      FUZZ_CHECK(textAsStored(out.data() + off, bytes.data() + off, idrec::textWidth));
    FUZZ_CHECK(decodeIdRecord(out) == r);
  }
}

// ---------------------------------------------------------------- files

// The program directory of the run: a new one in memory (or under /tmp),
// removed with what is in it when the run ends.
std::string& home() {
  static std::string dir = [] {
    char pattern[] = "/dev/shm/kiro-fuzz-XXXXXX";
    char fallback[] = "/tmp/kiro-fuzz-XXXXXX";
    char* made = ::mkdtemp(pattern);
    if (made == nullptr) made = ::mkdtemp(fallback);
    FUZZ_CHECK(made != nullptr);
    return std::string(made) + "/";
  }();
  return dir;
}

void removeHome() {
  closeSettings();
  closeIdBook();
  if (DIR* d = ::opendir(home().c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ::unlink((home() + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(home().c_str());
}

void writeFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::string readFile(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

void checkConfigFile(std::string_view bytes) {
  const std::string path = home() + "KIRO.CFG";
  writeFile(path, bytes);
  resetSettings();
  FUZZ_CHECK(loadSettings().has_value());
  ConfigRecord want = defaultConfig();
  decodeConfig(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), want);
  const Settings& s = settings();
  FUZZ_CHECK(s.config == want && !s.readOnly);
  const std::uint8_t flags = s.session.optionFlags;
  FUZZ_CHECK(((flags & option::beepOff) != 0) == (want.optBeepOff == 1));
  FUZZ_CHECK(((flags & option::monochrome) != 0) == (want.optMonochrome == 1));
  FUZZ_CHECK(((flags & option::noQuitQuery) != 0) == (want.optNoQuitQuery == 1));
  FUZZ_CHECK(((flags & option::resume) != 0) == (want.optResume == 1));
  FUZZ_CHECK(((flags & option::pirketCursor) != 0) == (want.optPirketCursor == 1));
  FUZZ_CHECK(((flags & option::sortFileNames) != 0) == (want.optSortFileNames == 1));
  FUZZ_CHECK(s.session.selectorSortByName == (want.optSortFileNames == 1 ? 1 : 0));
  FUZZ_CHECK(s.session.titleColumn == want.optTitleColumn);

  Status saved = saveSettings();
  const std::string after = readFile(path);
  // An empty file was made anew with the defaults at load time.
  if (bytes.empty() || bytes.size() == cfg::recordSize) {
    FUZZ_CHECK(saved.has_value());
    const ConfigBytes enc = encodeConfig(want);
    FUZZ_CHECK(after == std::string_view(reinterpret_cast<const char*>(enc.data()), enc.size()));
  } else {
    FUZZ_CHECK(!saved && saved.error().code == ErrorCode::BadInput && after == bytes);
  }
  closeSettings();
}

// The ID as the book keys it: up to its NUL, whole characters of at most 8
// bytes, ASCII letters upper-cased outside double-byte characters.
std::string plainKey(std::string_view id) {
  id = id.substr(0, id.find('\0'));
  std::string key;
  for (std::size_t i = 0; i < id.size();) {
    const std::size_t w = isLeadByte(id[i]) && i + 1 < id.size() ? 2 : 1;
    if (key.size() + w > 8) break;
    for (std::size_t k = 0; k < w; ++k) {
      char c = id[i + k];
      if (w == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      key.push_back(c);
    }
    i += w;
  }
  return key;
}

// The stored ID of record n: up to its NUL, at most 8 bytes.
std::string_view storedId(const std::string& book, std::uint32_t n) {
  std::string_view id(book.data() + std::size_t{n} * idrec::recordSize, 8);
  return id.substr(0, id.find('\0'));
}

IdRecord recordOf(const std::string& book, std::uint32_t n) {
  IdBytes b;
  std::memcpy(b.data(), book.data() + std::size_t{n} * idrec::recordSize, b.size());
  return decodeIdRecord(b);
}

void setText(char* field, std::size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

void checkIdBook(std::string_view bytes, std::string_view id, std::uint8_t change, std::string_view text) {
  const std::string path = home() + "KIRO.ID";
  writeFile(path, bytes);
  FUZZ_CHECK(openIdBook().has_value());
  // The book as it stands once open: an empty one gets its blank record.
  const std::string book = readFile(path);
  FUZZ_CHECK(bytes.empty() ? book == std::string(idrec::recordSize, '\0') : book == bytes);
  const std::uint32_t count = static_cast<std::uint32_t>(book.size() / idrec::recordSize);
  const bool whole = book.size() % idrec::recordSize == 0;

  // The lookup: the first record whose ID begins with the key (an empty
  // key: the first empty ID).
  const std::string key = plainKey(id);
  std::uint32_t found = count;
  for (std::uint32_t n = 0; n < count && found == count; ++n) {
    std::string_view s = storedId(book, n);
    if (key.empty() ? s.empty() : s.starts_with(key)) found = n;
  }
  Result<IdLookup> look = lookupIdEntry(id);
  FUZZ_CHECK(look.has_value());
  FUZZ_CHECK(look->id == key && look->found == (found < count) && look->entryNumber == found);
  const IdRecord blank = count > 0 ? recordOf(book, 0) : IdRecord{};
  if (found < count) {
    FUZZ_CHECK(look->stored == recordOf(book, found) && look->edit == look->stored);
  } else {
    IdRecord edit = blank;
    setText(edit.memberId, sizeof edit.memberId, key);
    FUZZ_CHECK(look->stored == blank && look->edit == edit);
  }

  // The save of a changed form.
  IdRecord edit = look->edit;
  if (change & 1) setText(edit.handle1, sizeof edit.handle1, text);
  if (change & 2) setText(edit.memo[4], sizeof edit.memo[4], text);
  if (change & 4) setText(edit.memberId, sizeof edit.memberId, text);
  IdRecord stored = edit;
  const std::string saveKey = plainKey(std::string_view(edit.memberId, sizeof edit.memberId));
  setText(stored.memberId, sizeof stored.memberId, saveKey);
  const IdBytes fresh = encodeIdRecord(stored);
  const std::string_view freshBytes(reinterpret_cast<const char*>(fresh.data()), fresh.size());

  std::string want = book;
  ErrorCode refused = ErrorCode::Io;
  bool writes = false;
  std::uint32_t target = 0;
  if (edit == look->stored) {
    target = look->entryNumber;
  } else if (saveKey.empty()) {
    refused = ErrorCode::NothingFound;
  } else if (!whole) {
    refused = ErrorCode::BadInput;
  } else {
    writes = true;
    if (look->found && look->entryNumber > 0 && storedId(book, look->entryNumber) == saveKey) target = look->entryNumber;
    for (std::uint32_t n = 1; n < count && target == 0; ++n)
      if (storedId(book, n) == saveKey) target = n;
    if (target != 0) {
      want.replace(std::size_t{target} * idrec::recordSize, idrec::recordSize, freshBytes);
    } else if (count == 0) {
      want = std::string(idrec::recordSize, '\0');
      want += freshBytes;
      target = 1;
    } else {
      target = count;
      want += freshBytes;
    }
  }
  Result<IdSaved> saved = saveIdEntry(*look, edit);
  if (refused != ErrorCode::Io) {
    FUZZ_CHECK(!saved && saved.error().code == refused);
  } else {
    FUZZ_CHECK(saved.has_value() && saved->written == writes && saved->entryNumber == target);
  }
  FUZZ_CHECK(readFile(path) == want);
  closeIdBook();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  programDir() = home();
  std::atexit(removeHome);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t idLength = std::min<std::size_t>(data[1] % 12, size - 2);
  const std::string_view id(reinterpret_cast<const char*>(data) + 2, idLength);
  const std::string_view files(reinterpret_cast<const char*>(data) + 2 + idLength, size - 2 - idLength);

  checkConfigDecoding(files);
  checkIdDecoding(files);

  std::string config(files);
  if (mode & 1) config.resize(cfg::recordSize, '\0');
  checkConfigFile(config);

  std::string book(files);
  if (mode & 2) book.resize(book.size() / idrec::recordSize * idrec::recordSize);
  if (mode & 4) book.clear();
  checkIdBook(book, id, static_cast<std::uint8_t>(mode >> 3), files.substr(0, std::min<std::size_t>(files.size(), 40)));
  return 0;
}
