#pragma once

#include <QString>

// Device texts are Windows-1251 character fields inside the register images.
// A text ends at its first NUL; a field may also be filled to its full width
// without one, so readers of record fields pass the field's width.

// Converts the NUL-terminated Windows-1251 text `src` into NUL-terminated
// UTF-8 in `dst`, which holds at least 3 bytes per source byte plus 1.
// Byte 0x98 has no character and is dropped.
void Cp1251ToUtf8(char* dst, const char* src);

// As above, reading at most `width` bytes of `src` (fewer when a NUL comes
// first); `dst` holds at least 3 * width + 1 bytes.
void Cp1251ToUtf8(char* dst, const char* src, int width);

// Converts NUL-terminated UTF-8 into Windows-1251, one byte per character.
// `dst` holds one byte per UTF-16 code unit of the text plus 1. Stops at the
// first character the code page lacks, terminates what was converted so far
// and returns false; returns true when every character converted.
bool Utf8ToCp1251(char* dst, const char* src);

// The text of a NUL-terminated Windows-1251 string.
QString Cp1251ToString(const char* text);

// The text of a field of `width` bytes: up to its first NUL, never past its end.
QString Cp1251ToString(const char* text, int width);

// The text of a record field, bounded by the field's own width.
template <int N>
QString Cp1251FieldToString(const char (&field)[N])
{
    return Cp1251ToString(field, N);
}

// The Windows-1251 form of `text` in a new[] buffer that the caller releases
// with delete[]; never null. A text with a character the code page lacks is
// cut before that character.
char* StringToCp1251(const QString& text);

// Stores `text` into a field of `width` bytes: the field is cleared and the
// Windows-1251 form copied in, bounded by the width. Returns the text as the
// field now holds it, which differs from `text` when a character had no
// Windows-1251 byte or the text was longer than the field.
QString StoreCp1251Field(const QString& text, char* field, int width);

template <int N>
QString StoreCp1251Field(const QString& text, char (&field)[N])
{
    return StoreCp1251Field(text, field, N);
}
