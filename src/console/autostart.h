#pragma once

#include <QString>
#include <QStringList>

// Start with the system: a desktop entry in the XDG autostart folder that
// starts the monitor when the user logs in.
class Autostart {
public:
    explicit Autostart(QString autostartDir = defaultDirectory());

    // $XDG_CONFIG_HOME/autostart, ~/.config/autostart when that is not set.
    static QString defaultDirectory();

    // On: writes the entry to start programPath with args (replacing an
    // older one). Off: removes it. False when the folder cannot be written.
    bool setEnabled(bool on, const QString& programPath, const QStringList& args = {});
    bool isEnabled() const;

    QString entryPath() const;

    // The Exec value for a program and its arguments, quoted as desktop
    // entries require.
    static QString execLine(const QString& programPath, const QStringList& args);

private:
    QString m_dir;
};
