/*
 * Translates text between Windows-1251 bytes and UTF-8 or QString. Decoding runs through
 * ConvertToUtf8, which looks up bytes from 0x80 in kUpperHalf and lets PutUtf8 emit the result.
 * Encoding runs through Utf8ToCp1251, which unpacks each character and asks ByteOf for its byte,
 * using the same table in reverse. StoreCp1251Field chains both directions, so its caller sees
 * what the field really kept. The table is constant, and no state survives a call.
 */
#include "settings/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Characters of bytes 0x80..0xFF in the Windows-1251 code page; 0 marks
// byte 0x98, which the code page leaves undefined.
const char16_t kUpperHalf[128] = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    // 0xD0
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xE0
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xF0
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Writes the UTF-8 form of a character below U+10000; returns the bytes written.
int PutUtf8(char* dst, char16_t c)
{
    if (c < 0x80) {
        dst[0] = char(c);
        return 1;
    }
    // Two-byte form: 0x0416 gives 0xD0 0x96, the top five bits in the lead byte and the low six in
    // the continuation.
    if (c < 0x800) {
        dst[0] = char(0xC0 | (c >> 6));
        dst[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    dst[0] = char(0xE0 | (c >> 12));
    dst[1] = char(0x80 | ((c >> 6) & 0x3F));
    dst[2] = char(0x80 | (c & 0x3F));
    return 3;
}

// The Windows-1251 byte of a character, or -1 when the code page lacks it.
int ByteOf(char32_t c)
{
    if (c < 0x80)
        return int(c);
    // The 64 letters lie in one run in both encodings, so a subtraction is enough: 0x0410 becomes
    // 0xC0 and 0x044F becomes 0xFF.
    if (c >= 0x0410 && c <= 0x044F)
        return int(c - 0x350);
    if (c == 0x0402)
        return 0x80;
    if (c == 0x0403)
        return 0x81;
    // Covers bytes 0x82..0xBF; the two before and the run from 0xC0 are settled above. For
    // example, 0x2116 is found at index 0x39 and yields 0xB9.
    for (int i = 0x02; i < 0x40; ++i) {
        if (kUpperHalf[i] != 0 && kUpperHalf[i] == c)
            return 0x80 + i;
    }
    return -1;
}

void ConvertToUtf8(char* dst, const char* src, int width)
{
    char* out = dst;
    for (int i = 0; i < width; ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and pass for ASCII
        // below.
        const unsigned char b = static_cast<unsigned char>(src[i]);
        if (b == 0)
            break;
        if (b < 0x80) {
            *out++ = char(b);
        } else {
            const char16_t c = kUpperHalf[b - 0x80];
            // Emitting the 0 of an undefined byte would write a NUL and end the text early.
            if (c != 0)
                out += PutUtf8(out, c);
        }
    }
    *out = '\0';
}

} // namespace

void Cp1251ToUtf8(char* dst, const char* src)
{
    ConvertToUtf8(dst, src, int(std::strlen(src)));
}

void Cp1251ToUtf8(char* dst, const char* src, int width)
{
    ConvertToUtf8(dst, src, width < 0 ? 0 : width);
}

bool Utf8ToCp1251(char* dst, const char* src)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    char* out = dst;
    bool ok = true;
    while (*in != 0) {
        char32_t c;
        const unsigned char lead = *in;
        // The tests run left to right, and a NUL is no continuation byte, so a sequence cut off by
        // the end of the text is rejected without reading past the terminator.
        if (lead < 0x80) {
            c = lead;
            in += 1;
        } else if (lead >= 0xC0 && lead <= 0xDF && (in[1] & 0xC0) == 0x80) {
            c = (char32_t(lead & 0x1F) << 6) | (in[1] & 0x3F);
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
            // 0xE2 0x82 0xAC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            c = (char32_t(lead & 0x0F) << 12) | (char32_t(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            in += 3;
        } else {
            // Four-byte forms (beyond U+FFFF) and broken sequences have no
            // Windows-1251 byte.
            ok = false;
            break;
        }
        const int b = ByteOf(c);
        if (b < 0) {
            ok = false;
            break;
        }
        *out++ = char(b);
    }
    *out = '\0';
    return ok;
}

QString Cp1251ToString(const char* text)
{
    if (text == nullptr)
        return QString();
    return Cp1251ToString(text, int(std::strlen(text)));
}

QString Cp1251ToString(const char* text, int width)
{
    if (text == nullptr || width <= 0)
        return QString();
    // The search is bounded by the width because a completely filled field has no NUL to stop
    // strlen.
    const void* nul = std::memchr(text, 0, size_t(width));
    const int length = nul ? int(static_cast<const char*>(nul) - text) : width;
    std::unique_ptr<char[]> utf8(new char[size_t(length) * 3 + 1]);
    ConvertToUtf8(utf8.get(), text, length);
    return QString::fromUtf8(utf8.get());
}

char* StringToCp1251(const QString& text)
{
    // A convertible character takes one UTF-16 unit and gives one byte, and a surrogate pair stops
    // the conversion, so the unit count plus the terminator suffices.
    char* result = new char[size_t(text.size()) + 1];
    result[0] = '\0';
    Utf8ToCp1251(result, text.toUtf8().constData());
    return result;
}

QString StoreCp1251Field(const QString& text, char* field, int width)
{
    if (field == nullptr || width <= 0)
        return QString();
    std::unique_ptr<char[]> bytes(StringToCp1251(text));
    // Twenty bytes for a field of 16 keep the first 16 and leave no NUL in the field.
    const size_t length = std::min(std::strlen(bytes.get()), size_t(width));
    // Clearing first keeps the tail of a longer, earlier text from showing after a shorter one.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.get(), length);
    return Cp1251ToString(field, width);
}
