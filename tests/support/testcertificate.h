#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A self-signed certificate for 127.0.0.1, ::1 and localhost, made at run time
// with the openssl command (once per test process). Servers present it; a
// client trusts it only when given caFile.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    // The certificate as a PEM file, for WebOptions::caFile.
    QString caFile;
    // Why making it failed; empty when it worked.
    QString error;

    bool isValid() const { return error.isEmpty(); }

    static const TestCertificate& shared();
};
