/*
 * Looks a result code up in a fixed table of Russian texts and falls back to the general error
 * text for codes without an entry. The table is a constant local to the function, built on the
 * first call and only read afterwards, so the answer depends on nothing but the code.
 */
#include "ResultTexts.h"

#include <QtCore/QStringList>

// The user texts of the result codes 0 to 40, as the instrument's operators
// know them; codes 12 to 19 and everything from 41 on read "Ошибка".
QString ExpectedResultText(uint32_t code)
{
    // Being static, the map is filled once, and the language makes that first filling safe even
    // when two threads call together. Code 7 is listed although its text equals the fallback, so
    // removing its entry would not change the result. A new code needs a line here only if its
    // text differs from the fallback.
    static const QMap<uint32_t, QString> texts = {
        {0, QStringLiteral("Успешно")},
        {1, QStringLiteral("Функция не поддерживается")},
        {2, QStringLiteral("Неверный адрес данных")},
        {3, QStringLiteral("Неверное значение данных")},
        {4, QStringLiteral("Неисправимая ошибка прибора")},
        {5, QStringLiteral("Не закончена обработка запроса")},
        {6, QStringLiteral("Сервер (slave) занят")},
        {7, QStringLiteral("Ошибка")},
        {8, QStringLiteral("Ошибка: неверный тип блока или ошибка в данных")},
        {9, QStringLiteral("Ошибка доступа, неверный пароль")},
        {10, QStringLiteral("Шлюз: путь не доступен")},
        {11, QStringLiteral("Шлюз: устройство не отвечает")},
        {20, QStringLiteral("Ошибка TCP/IP-сокета")},
        {21, QStringLiteral("Ошибка (TCP/IP-сокет): нет ответа")},
        {22, QStringLiteral("Ошибка (TCP/IP-сокет): ошибка записи")},
        {23, QStringLiteral("Таймаут подключения")},
        {24, QStringLiteral("Ошибка при открытии COM-порта")},
        {25, QStringLiteral("Ошибка записи данных в порт")},
        {26, QStringLiteral("Ошибка Modbus: Ошибка приема кадра")},
        {27, QStringLiteral("Ошибка Modbus: Неверный сетевой адрес в ответе")},
        {28, QStringLiteral("Ошибка Modbus: Неверный номер функции в ответе")},
        {29, QStringLiteral("Ошибка Modbus TCP/IP: Неверный номер транзакции")},
        {30, QStringLiteral("Ошибка Modbus TCP/IP: Неверный ID протокола")},
        {31, QStringLiteral("Ошибка Modbus TCP/IP: Неверная длина ответа")},
        {32, QStringLiteral("Ошибка Modbus: Неверное содержимое ответа")},
        {33, QStringLiteral("Ошибка чтения NTAG: Считыватель не найден")},
        {34, QStringLiteral("Ошибка чтения NTAG: Не удаётся получить статус карты")},
        {35, QStringLiteral("Ошибка чтения NTAG: Не удаётся установить соединение с картой")},
        {36, QStringLiteral("Ошибка чтения NTAG: Карта не представлена")},
        {37, QStringLiteral("Ошибка чтения NTAG: Карта не поддерживается")},
        {38, QStringLiteral("Ошибка чтения NTAG: Ошибка записи данных в считыватель")},
        {39, QStringLiteral("Ошибка чтения NTAG: Ошибка чтения данных из считывателя")},
        {40, QStringLiteral("Ошибка чтения NTAG: Ошибка чтения UID")},
    };
    // value() leaves the map untouched when the key is absent: 23 gives its own connection timeout
    // text, while 15 and 41 have no entry and get the default passed here.
    return texts.value(code, QStringLiteral("Ошибка"));
}
