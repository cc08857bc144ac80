#pragma once
// Small text helpers shared by the server's modules.

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Microseconds and whole seconds since 1970-01-01 UTC.
std::int64_t nowMicros();
std::int64_t nowSeconds();

// ISO 8601 UTC text of a microsecond time stamp, e.g. 2026-01-31T12:00:00.250000Z.
std::string isoTime(std::int64_t micros);

// Lower-case hex of the bytes.
std::string toHex(std::string_view bytes);

// SHA-256 of the bytes, as lower-case hex.
std::string sha256Hex(std::string_view bytes);

// The key a user name is found by in its game: the name with ASCII letters in lower case.
std::string nameKeyOf(std::string_view name);

// Equality that takes the same time wherever the texts differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Characters (code points) of UTF-8 text.
std::size_t utf8Length(std::string_view text);

// Makes outside text safe for one log line: control characters become '?', length is capped.
std::string logSafe(std::string_view text, std::size_t maxLength = 80);

// Shortest text that reads back as the same double; whole numbers have no fraction.
std::string numberText(double value);

// True for valid UTF-8 without control characters other than tab, newline and carriage return.
bool isCleanUtf8(std::string_view text);

}  // namespace nimbrel::server
