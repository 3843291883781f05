#include "selector/file_selector.h"

namespace kiro {

SelectorFailure selectorFailure(const Error& error) {
  return error.code == ErrorCode::Cancelled ? SelectorFailure::Escaped : SelectorFailure::NoMemory;
}

// FIXME: the window lands with the screen, key and directory services.
Result<std::string> runFileSelector(std::string_view, std::string_view, bool, std::uint8_t, std::uint8_t) {
  return failWith(ErrorCode::Cancelled);
}

Result<std::string> runFileSelector(std::string_view start, std::string_view lastFileName, bool sortByName) {
  return runFileSelector(start, lastFileName, sortByName, 0x01, 0x41);
}

}  // namespace kiro
