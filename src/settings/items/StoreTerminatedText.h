#pragma once

#include <QString>

#include "settings/Cp1251.h"

// Stores an edited text into a device text field so that it always ends
// inside the field: the whole field is cleared and at most its width less
// one byte is copied. Returns the text as the field now holds it.
template <int N>
QString StoreTerminatedText(const QString& text, char (&field)[N])
{
    static_assert(N > 1, "a text field holds at least one character and its NUL");
    field[N - 1] = '\0';
    return StoreCp1251Field(text, field, N - 1);
}
