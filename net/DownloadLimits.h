#pragma once

#include "core/RequestMaker.h"

#include <QtGlobal>

// The most a download of each kind may bring. A declared length above it fails at once; a body
// that passes it while it is written is cut off and its temporary file removed. Callers hand the
// bound of their kind to HttpMgr::download.
namespace DownloadLimits {

constexpr qint64 kMiB = 1024 * 1024;

// A cover or user picture: tens of KiB as the service sends them.
constexpr qint64 kImageBytes = 8 * kMiB;
// A saved ringtone: under a MiB for the 40 s the editor allows, a few MiB for a whole song.
constexpr qint64 kRingtoneBytes = 32 * kMiB;
// An update installer.
constexpr qint64 kInstallerBytes = 512 * kMiB;

// The most of a body, download or API answer, that Qt may hold unread: while this thread is busy a
// fast server cannot pile it up in memory. The request maker sets it on every request.
constexpr qint64 kReadBufferBytes = RequestMaker::kReadBufferBytes;

} // namespace DownloadLimits
