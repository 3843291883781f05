#pragma once

#include <optional>

#include "browser/message_viewer.h"
#include "platform/input/key_code.h"

namespace kiro {

// Acts on one key of the viewer; a value when the viewer is to return.
std::optional<ViewerExit> dispatchViewerKey(MessageViewer& viewer, KeyCode key);

}  // namespace kiro
