#pragma once

#include "base/cp936.h"
#include "base/settings.h"
#include "lock/restorepassword.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder: install.ini with a default restore password, config.ini
// as an earlier run left it (or none), the settings over both and the
// restore password over the settings.
class LockFixture {
public:
    static inline const QString Default = QStringLiteral("lemon");

    explicit LockFixture(const QString& defaultPassword = Default, const QString& storedPassword = {})
    {
        QVERIFY(m_dir.isValid());
        writeIni(installPath(),
                 QStringLiteral("[Tray]\r\nDefaultPassword=") + defaultPassword + QStringLiteral("\r\n"));
        if (!storedPassword.isEmpty())
            writeIni(configPath(),
                     QStringLiteral("[Tray]\r\nPassword=") + storedPassword + QStringLiteral("\r\n"));
        m_settings = std::make_unique<Settings>(configPath(), installPath());
        m_password = std::make_unique<RestorePassword>(*m_settings);
    }

    QString configPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }
    QString installPath() const { return m_dir.filePath(QStringLiteral("install.ini")); }
    Settings& settings() { return *m_settings; }
    RestorePassword& password() { return *m_password; }

    QByteArray configBytes() const
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // "Tray" / "Password" as the next start reads it from disk.
    QString storedOnDisk() const
    {
        return Settings(configPath(), installPath()).value(SettingKeys::RestorePassword);
    }
    // Whether a password opens the lock after a restart.
    bool verifiesAfterRestart(const QString& entry) const
    {
        Settings settings(configPath(), installPath());
        return RestorePassword(settings).verify(entry);
    }
    // Neither the UTF-8 nor the CP936 bytes of the text are in config.ini.
    bool configLacks(const QString& text) const
    {
        const QByteArray bytes = configBytes();
        return !bytes.contains(text.toUtf8()) && !bytes.contains(Cp936::encode(text));
    }

private:
    // Settings files are CP936, as an earlier version wrote them.
    static void writeIni(const QString& path, const QString& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(Cp936::encode(text)) > 0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RestorePassword> m_password;
};
