#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <string_view>

inline QString fromStd(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A tag's value read the way the monitor reads it, "<NAME:(.*?)>".
inline QString tagValue(const QString& line, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("<") + QRegularExpression::escape(name) +
                                     QStringLiteral(":(.*?)>"));
    const QRegularExpressionMatch match = pattern.match(line);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<missing>");
}

class AgentTest : public QObject {
    Q_OBJECT
private slots:
    // tst_rigsim.cpp: what a rig reports
    void statusLineReadsBack_data();
    void statusLineReadsBack();
    void figuresMoveLikeAMiner();
    void stateForms_data();
    void stateForms();
    void configurationRecord_data();
    void configurationRecord();
    void coinSwitch_data();
    void coinSwitch();
    void rigIdentity();

    // tst_wallets.cpp: the wallets rigs hand out pass the monitor's checks
    void walletsPassTheMonitor_data();
    void walletsPassTheMonitor();
    void rigRecordsPassTheMonitor();

    // tst_wire.cpp: parsing what comes from the network and the command line
    void items_data();
    void items();
    void commands_data();
    void commands();
    void fileNames_data();
    void fileNames();
    void updateHead_data();
    void updateHead();
    void sha256Items_data();
    void sha256Items();
    void itemValues_data();
    void itemValues();
    void options_data();
    void options();

    // tst_process.cpp: the rigagent program on loopback
    void commandsDriveTheRig();
    void updateDownload_data();
    void updateDownload();
    void updateVerification_data();
    void updateVerification();
};
