// Pieces of JSON text, appended to a string whose capacity is reused.
#pragma once

#include <string>
#include <string_view>

namespace kosa::io {

// A JSON string: quoted, with '"', '\' and control characters escaped.  Text
// that is not valid UTF-8 has its bytes from 0x80 up written as \u00XX (read
// as Latin-1), so the file stays valid JSON whatever a case name holds.
void append_json_string(std::string& out, std::string_view text);

// A JSON number: the shortest digits that read back as the same float, with
// ".0" when they would read as an integer (300.0), so that a reader can tell
// a real from an integer.  JSON
// has no infinity or NaN: those are written as the strings "Infinity",
// "-Infinity" and "NaN".
void append_json_number(std::string& out, float x);
void append_json_number(std::string& out, int v);

}  // namespace kosa::io
