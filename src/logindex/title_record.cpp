/*
 * Converts a title record to and from its byte form, field by field at fixed offsets; both
 * directions use the same offsets, so a change in one needs the same change in the other.
 */
#include "logindex/title_record.h"

#include <cstring>

namespace kiro {

namespace {

void put32(std::uint8_t* at, std::uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t get32(const std::uint8_t* at) {
  // Each byte is widened before its shift, since 0x80 << 24 would not fit a promoted signed int.
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

void encodeTitleRecord(const TitleRecord& r, std::uint8_t* out) {
  put32(out + 0, r.serial);
  put32(out + 4, r.logOffset);
  put32(out + 8, r.lineNumber);
  out[12] = r.kind;
  out[13] = r.flags;
  out[14] = r.scopeMark;
  out[15] = r.hasCommentRef;
  out[16] = static_cast<std::uint8_t>(r.commentTo);
  out[17] = static_cast<std::uint8_t>(r.commentTo >> 8);
  std::memcpy(out + 18, r.authorId, authorIdSize);
  std::memcpy(out + 29, r.postDate, postDateSize);
  // Copied whole, bytes after the NUL included; it ends at 40 + 78 = 118, the size `out` must
  // have.
  std::memcpy(out + 40, r.titleLine, titleLineSize);
}

TitleRecord decodeTitleRecord(const std::uint8_t* in) {
  TitleRecord r{};
  r.serial = get32(in + 0);
  r.logOffset = get32(in + 4);
  r.lineNumber = get32(in + 8);
  r.kind = in[12];
  r.flags = in[13];
  r.scopeMark = in[14];
  r.hasCommentRef = in[15];
  // Bytes 0x34, 0x12 give 0x1234.
  r.commentTo = static_cast<std::uint16_t>(in[16] | in[17] << 8);
  std::memcpy(r.authorId, in + 18, authorIdSize);
  std::memcpy(r.postDate, in + 29, postDateSize);
  std::memcpy(r.titleLine, in + 40, titleLineSize);
  return r;
}

}  // namespace kiro
