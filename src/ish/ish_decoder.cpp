/*
 * Hands a message's text to an outside decoder and judges the outcome by whether the announced
 * file is there, not by the number the run returns. decodeIsh joins the display lines, takes the
 * name from the joined text and checks it before any path is built from it. The output is looked
 * for both before and after the run, so an existing file ends the work early and is not reported
 * as freshly decoded.
 */
#include "ish/ish_decoder.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/sjis_text.h"
#include "ish/ish_texts.h"
#include "platform/dos/child_process.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/path_names.h"
#include "platform/dos/system_paths.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

constexpr char workFileName[] = "KIRO.ISH";

// The result is a view into `text`, which must outlive it. With the marker "--- ", the line "---
// A.LZH 12" gives "A.LZH"; a blank right after the marker gives an empty name, which isSafeIshName
// refuses.
std::string_view nameAfter(std::string_view text, std::string_view marker) {
  std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + marker.size());
  return rest.substr(0, rest.find_first_of(" \n"));
}

bool exists(const std::string& path) {
  FindBuffer found;
  return static_cast<bool>(findEntry(path, found));
}

// The announced file in `dir`, by its own bytes or their UTF-8 form (a
// decoder may name it either way on the host).
bool outputExists(const std::string& dir, std::string_view name) {
  if (exists(dir + std::string(name))) return true;
  std::string utf8 = sjisToUtf8(name);
  return utf8 != name && exists(dir + utf8);
}

}  // namespace

const char* ishResultText(IshResult r) {
  switch (r) {
    case IshResult::Decoded:
      return ish_text::decoded;
    case IshResult::AlreadyDecoded:
      return ish_text::alreadyDecoded;
    case IshResult::Failed:
      break;
  }
  return ish_text::failed;
}

std::string ishWorkText(std::span<const std::string_view> lines) {
  std::size_t size = 0;
  for (std::string_view l : lines) size += l.size() + 1;
  std::string out;
  out.reserve(size);
  for (std::string_view l : lines) out.append(l).push_back('\n');
  return out;
}

std::string_view announcedIshName(std::string_view text) {
  // "<<< " wins even when a "--- " stands earlier in the text.
  if (text.find("<<< ") != std::string_view::npos) return nameAfter(text, "<<< ");
  return nameAfter(text, "--- ");
}

bool isSafeIshName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (isControlByte(name[i]) || name[i] == '/' || name[i] == '\\') return false;
    if (isLeadByte(name[i]) && i + 1 < name.size()) ++i;  // its second byte may be 5Ch
  }
  return true;
}

std::string ishProgram() {
  std::string p = getEnv("KIRO_ISH");
  return p.empty() ? std::string("ish") : p;
}

IshResult decodeIsh(const IshText& text, std::string_view outputDir) {
  if (!text.complete) return IshResult::Failed;
  const std::string work = ishWorkText(text.lines);
  const std::string_view name = announcedIshName(work);
  if (!isSafeIshName(name)) return IshResult::Failed;

  std::string outDir(outputDir.substr(0, outputDir.find('\0')));
  addSlash(outDir);
  if (outputExists(outDir, name)) return IshResult::AlreadyDecoded;

  if (workDir().empty()) return IshResult::Failed;
  // The decoder runs in the output directory: it needs the full path.
  auto path = fullPathOf(workFilePath(workFileName));
  if (!path) return IshResult::Failed;
  // The result may be ignored: if the old file is still there, the exclusive create below fails.
  deleteFile(*path);  // one a run before could not remove; the directory is ours alone
  auto fd = createFile(*path, CreateMode::Exclusive, 0600, OpenOptions{.noFollow = true});
  if (!fd) return IshResult::Failed;
  UniqueFd owned(*fd);
  Status written = writeAll(owned.get(), work);
  // release() gives up ownership so that the descriptor is not closed twice, and closing by hand
  // lets an error reported only at close count as a failed write.
  bool closed = ::close(owned.release()) == 0;
  if (!written || !closed) {
    deleteFile(*path);
    return IshResult::Failed;
  }

  Result<int> ran = runProgramQuietly(ishProgram(), {*path}, outDir);
  // Removal comes before the check of `ran`, so the work file goes even when the run failed.
  // ENOENT is accepted because the file is then already gone.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return IshResult::Failed;
  if (!ran) return IshResult::Failed;
  return outputExists(outDir, name) ? IshResult::Decoded : IshResult::Failed;
}

}  // namespace kiro
