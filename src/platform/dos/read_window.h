#pragma once

// The host has no expanded memory: the log's read window is an ordinary
// buffer owned by the line reader, and there is nothing to re-map.
namespace kiro {

// Always false on the host.
inline bool emsInUse() { return false; }

// Re-maps the read window's pages before an access; nothing on the host.
inline void remapReadWindow() {}

}  // namespace kiro
