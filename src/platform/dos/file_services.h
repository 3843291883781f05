#pragma once

// Every file service in one include, for code that still names them all.
// Sources include the component they use instead: file_io.h (plain files
// and writes), file_replace.h (unnamed files, kernel copies), file_status.h
// (status and attributes), file_lock.h, directory_listing.h, path_names.h
// and kept_files.h (KIRO.CFG and KIRO.ID).
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/file_status.h"
#include "platform/dos/kept_files.h"
#include "platform/dos/path_names.h"
