#pragma once

#include <QLineEdit>
#include <QString>

#include <array>
#include <cstdint>

// Editor of a six-byte Bluetooth MAC address in the form "0A:1B:2C:3D:4E:5F".
// Typing overwrites digit by digit and never changes the length.
class TMacEditor : public QLineEdit
{
    Q_OBJECT

public:
    using TMac = std::array<uint8_t, 6>;

    explicit TMacEditor(QWidget* parent = nullptr);

    // Parses `text` into `mac` and shows the address in full form.
    void SetMacText(const QString& text);

    // "0A:1B:2C:3D:4E:5F" for the bytes 0A 1B 2C 3D 4E 5F.
    static QString MacToText(const uint8_t* mac);
    static QString MacToText(const TMac& mac) { return MacToText(mac.data()); }

    // Six bytes from six colon-separated hexadecimal parts; a part that does
    // not convert gives 0, a text of any other shape six zero bytes.
    static TMac TextToMac(const QString& text);

    // The address last parsed by SetMacText; byte 0 is the first pair.
    uint8_t mac[6] = {};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void RestoreFullForm();

    QString bytePattern;
};
