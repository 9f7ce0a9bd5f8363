#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>

#include <cstdint>

// What ModbusClientBase::ErrorText must give for `code`, written down
// independently of the program's own list.
QString ExpectedResultText(uint32_t code);
