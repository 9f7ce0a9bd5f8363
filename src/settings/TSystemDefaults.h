#pragma once

#include <QByteArray>
#include <QString>

// The three factory values that are settings of the program rather than of
// an instrument: the NTP pool host, the cloud service's MQTT broker host and
// the default MQTT password. Shipped values are built in (no cloud broker
// host: it is empty until the file names one); an optional "defaults.ini"
// next to the executable overrides them without a rebuild:
//
//   [Defaults]
//   NtpServer=pool.ntp.org
//   BrokerHost=...
//   MqttPassword=...
//
// A value that is empty, is not UTF-8 or does not fit its record field (too
// long, or a character without a Windows-1251 byte) is ignored in favour of
// the shipped one, with a warning naming the key.
// The password is never written to the log.
class TSystemDefaults
{
public:
    static const char* const ShippedNtpServer;
    static const char* const ShippedBrokerHost;
    static const char* const ShippedMqttPassword;

    // The values in use, read once from the file next to the executable.
    static const TSystemDefaults& Instance();
    // Puts `values` in use instead of the file's, from now on (for tests,
    // which cannot place a file beside their executable).
    static void PutInUse(const TSystemDefaults& values);

    // The shipped values only.
    static TSystemDefaults Shipped();

    // The shipped values overridden by the file at `iniPath`, if it exists.
    static TSystemDefaults Load(const QString& iniPath);

    QString NtpServer() const;
    QString BrokerHost() const;
    QString MqttPassword() const;

    // The Windows-1251 forms, each short enough to leave room for the NUL
    // of its record field.
    const QByteArray& NtpServerBytes() const { return ntpServer; }
    const QByteArray& BrokerHostBytes() const { return brokerHost; }
    const QByteArray& MqttPasswordBytes() const { return mqttPassword; }

private:
    TSystemDefaults() = default;

    QByteArray ntpServer;
    QByteArray brokerHost;
    QByteArray mqttPassword;
};
