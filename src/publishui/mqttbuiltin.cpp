// Links the MQTT module into a program as a static plugin, found by the
// feature-module loader before any module file: for the test programs.
#include <QtPlugin>

Q_IMPORT_PLUGIN(MqttPlugin)
