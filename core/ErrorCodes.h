#pragma once

// Failure codes that reach callers as plain ints. Reply errors are otherwise minus the
// QNetworkReply::NetworkError code; the ones below are the client's own or fixed by a peer.
namespace ErrorCodes {

// Request holder: the request's own time-out expired while the reply still ran (positive, so it
// never collides with a negated network error).
constexpr int kRequestTimeout = 4;

// Download holder: the transfer ended but the file is not in place (cannot be written or renamed).
constexpr int kDownloadFileError = -999;

// Download holder: the address, or a redirect, is not http(s) with a host. The number is what the
// network stack itself reports for a redirect to another scheme (ProtocolUnknownError).
constexpr int kSchemeRefused = -301;

// Download holder: nothing arrived for the stall time (minus QNetworkReply::TimeoutError).
constexpr int kTransferStalled = -4;

// Request holder: the answer is larger than any service reply may be. Download holder: the file is
// larger than the bound of its kind.
constexpr int kReplyTooLarge = -998;

// Browser: a load abandoned for another one (Chromium's ERR_ABORTED); it gets no error page.
constexpr int kLoadAborted = -3;

// Update window: the downloaded installer was not verified, or it did not start.
constexpr int kInstallerRejected = -997;

} // namespace ErrorCodes
