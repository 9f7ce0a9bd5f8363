/*
 * Builds the factory topic by copying 13 characters over a zeroed field, which supplies the
 * terminator.
 */
#include "settings/records/TMqttTopic.h"

#include <cstring>

TMqttTopic::TMqttTopic()
{
    std::memset(topic, 0, sizeof(topic));
    static const char kFactoryTopic[] = "data/username";
    std::memcpy(topic, kFactoryTopic, sizeof(kFactoryTopic) - 1);
}
