#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Ringtone addresses arrive as the hexadecimal text of an AES-128-ECB cipher text under the
// compiled-in ringtone-address key. Main thread or any thread: nothing is shared between calls.

// The address, or "" when the text is empty, does not decrypt, or is not an http(s) address.
QString aes_decrypt(const QString& cipherHex);

// Pairs of hexadecimal digits to bytes; a last unpaired character is ignored. Lenient on purpose:
// other characters give other values, which then fail to decrypt.
QByteArray hexToBytes(const char* text, int* count);

// Decrypts whole 16-byte blocks and removes a padding of 1 to 16 bytes; nothing on failure.
std::optional<QByteArray> decryptBuffer(const QByteArray& bytes, int size, const QByteArray& key);
