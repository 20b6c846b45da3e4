/*
 * Resolves the configured CA path, test-reads the file and hands the result to the web client
 * together with its other options, which are read first and passed back as they were.
 */
#include "web/websettings.h"

#include "base/runlog.h"
#include "base/settings.h"
#include "web/webclient.h"
#include "web/webtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>

namespace {

// Why the file cannot be used, or empty when it can.
QString caFileFault(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return WebTexts::CaFileMissing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return WebTexts::CaFileUnreadable;
    // A CA bundle is small; anything far larger is no CA file.
    if (file.size() > 16 * 1024 * 1024 || QSslCertificate::fromData(file.readAll(), QSsl::Pem).isEmpty())
        return WebTexts::CaFileNoCertificate;
    return {};
}

} // namespace

void applyWebSettings(WebClient& web, const Settings& settings, const QString& programFolder, RunLog& log)
{
    WebOptions options = web.options();
    // Cleared first, so that a blank setting or a faulty file leaves no CA file from an earlier
    // call.
    options.caFile.clear();
    const QString named = settings.value(SettingKeys::CaFile).trimmed();
    if (!named.isEmpty()) {
        const QString path = QDir(programFolder).absoluteFilePath(named);
        if (const QString fault = caFileFault(path); !fault.isEmpty())
            log.add(fault + QDir::toNativeSeparators(path));
        else
            options.caFile = path;
    }
    // When options naming a CA file are turned down, they are offered once more without it; with
    // no CA file there is nothing to drop and no second try.
    if (!web.setOptions(options) && !options.caFile.isEmpty()) {
        options.caFile.clear();
        web.setOptions(options);
    }
}
