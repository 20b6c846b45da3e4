/*
 * Runs the openssl command to make a short-lived certificate with its key, then loads both into
 * Qt's types. Failures are reported through the error text, so callers check isValid() before
 * using the other fields.
 */
#include "testcertificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TestCertificate make()
{
    // Static because caFile names a file in here that clients read after make() has returned.
    static QTemporaryDir dir; // lives as long as the test process
    TestCertificate result;
    if (!dir.isValid()) {
        result.error = QStringLiteral("no temporary folder");
        return result;
    }
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // Merged so that readAll() below also returns what openssl wrote to its error stream.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key unencrypted, which lets it load below without a passphrase.
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost")});
    // Test support only: the product never waits like this.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll());
        return result;
    }
    QFile key(keyFile);
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (certs.isEmpty() || !key.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("openssl wrote no usable files");
        return result;
    }
    result.certificate = certs.first();
    // The algorithm has to match the "ec" requested above; a mismatch would leave the key null.
    result.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    result.caFile = certFile;
    if (result.key.isNull())
        result.error = QStringLiteral("the key does not load");
    return result;
}

} // namespace

const TestCertificate& TestCertificate::shared()
{
    // Made on the first call and kept, so a failed attempt is not repeated either.
    static const TestCertificate certificate = make();
    return certificate;
}
