#pragma once

#include <cstdint>
#include <string_view>

#include "logindex/line_reader.h"
#include "logindex/title_record.h"

// What `kiro --cat` writes of a message, and the body of its exports: the
// message as the viewer shows it, read through the viewer's own loader.
namespace kiro {

class CatLines {
 public:
  // Reads the message of `record` through `reader` as the viewer does on
  // opening it. The lines stay valid until the next load (they live in the
  // viewer's one message text) and while `record` does.
  void load(LogReader& reader, const TitleRecord& record);

  // The viewer's title row (the header line; for a software list its title
  // line, for a notice "お知らせ"), then its display lines: the service's
  // counters, prompts and answers left out, a notice joined across its
  // pages, long lines wrapped at 77 bytes. The end line is not among them.
  std::uint32_t size() const { return displayLines_ + 1; }
  std::string_view operator[](std::uint32_t i) const;

 private:
  std::string_view title_;
  std::uint32_t displayLines_ = 0;
};

}  // namespace kiro
