// Saves the alarm settings window's keys again and again, all "A" then all
// "B", through the one call a window's 保存 uses. Prints "ready" after the
// first save; the test kills it at a random moment after that.
#include "base/settingkeys.h"
#include "base/settings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rigmon-groupwriter CONFIG.INI\n");
        return 2;
    }
    using namespace SettingKeys;
    const QList<SettingKey> keys{AlarmTaskbarOnly, AlarmOnline,       AlarmOffline,   AlarmTemperature,
                                 AlarmHashrateH,   AlarmHashrateMh,   AlarmSoundOn,   AlarmSoundFile,
                                 AlarmPopupOn,     AlarmPopupSeconds, AlarmPopupOnTop};
    Settings settings(QString::fromLocal8Bit(argv[1]), QString());
    for (long round = 0;; ++round) {
        const QString value = round % 2 == 0 ? QStringLiteral("B") : QStringLiteral("A");
        QList<SettingValue> values;
        for (const SettingKey& key : keys)
            values.append({key, value});
        if (!settings.setValues(values))
            return 1;
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
