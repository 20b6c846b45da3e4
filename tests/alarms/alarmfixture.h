#pragma once

#include "base/settings.h"
#include "support/recordingprompter.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder with config.ini as an earlier run left it (or none), the
// settings over it and a prompter that records what the windows say.
class AlarmFixture {
public:
    explicit AlarmFixture(const QList<std::pair<SettingKey, QString>>& stored = {})
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<Settings>(configPath(), installPath());
        for (const auto& [key, value] : stored)
            QVERIFY(m_settings->setValue(key, value));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString configPath() const { return path(QStringLiteral("config.ini")); }
    QString installPath() const { return path(QStringLiteral("install.ini")); }
    Settings& settings() { return *m_settings; }
    RecordingPrompter& prompter() { return m_prompter; }

    // A key as the next run reads it from disk; nullopt when config.ini lacks it.
    std::optional<QString> onDisk(const SettingKey& key) const
    {
        const Settings next(configPath(), installPath());
        return next.contains(key) ? std::optional(next.value(key)) : std::nullopt;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    RecordingPrompter m_prompter;
};
