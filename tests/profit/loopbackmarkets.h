/*
 * Builds the surroundings of a profit window in one object: construction puts the log and settings
 * in a temporary folder, starts the servers, writes their addresses into the settings and loads
 * good answers. A test can then add rigs, replace single answers to make a service fail, and pass
 * context() to the code it tries. What happened is read back from the run log, the prompter and
 * the requests each server recorded. All of that state builds up over the object's life, so
 * figures from one test don't mix with another's when each has its own fixture.
 */
#pragma once

#include "base/logfile.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "profit/profitcontext.h"
#include "riglink/rigregistry.h"
#include "support/loopbackhttpserver.h"
#include "support/manualclock.h"
#include "support/recordingprompter.h"
#include "web/webclient.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The four public services of the profit windows as loopback servers with
// plausible answers, the settings pointing at them, the program's web client,
// a registry to put rigs in, the run log and a prompter that records.
//
// Good answers: a dollar is worth 8 ÷ 1.25 = 6.4 yuan; the bitfinex prices
// are ZEC 200, ETH 400, ETC 20, BTG 10, ETP 2, XMR 100; bitcoin bids 10000
// USDT, SC 0.000001, DCR 0.005 and LBC 0.00002 bitcoin; whattomine's daily
// reward per 1000 units is 0.5 ZEC and 2 ETH (0.1 for the others).
class LoopbackMarkets {
public:
    static inline const QByteArray RatesPath = "/latest";
    static inline const QByteArray MarketPath = "/api/v1.1/public/getticker";
    static inline const QByteArray ListPath = "/coins.json";

    LoopbackMarkets()
        : logFile(dir.filePath(QStringLiteral("LanmaiMonitor.log"))), log(clock), web(clock), registry(clock)
    {
        // The log gets the address of a member declared before it, so the file object outlives the
        // log at destruction.
        log.setLogFile(&logFile);
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("config.ini")),
                                              dir.filePath(QStringLiteral("install.ini")));
        // The servers listen before their addresses go into the settings below. A constructor
        // can't return a failure, so one that can't listen ends the whole run.
        for (LoopbackHttpServer* server : {&fixer, &bitfinex, &bittrex, &whattomine}) {
            if (!server->start())
                qFatal("a loopback service cannot listen");
        }
        settings->setValue(SettingKeys::ProfitFixerAddress, fixer.url());
        settings->setValue(SettingKeys::ProfitBitfinexAddress, bitfinex.url());
        settings->setValue(SettingKeys::ProfitBittrexAddress, bittrex.url());
        settings->setValue(SettingKeys::ProfitWhattomineAddress, whattomine.url());
        serveGood(false);
    }

    ProfitContext context() { return {*settings, web, registry, log, prompter, dir.path()}; }

    // Every service answers well; figures as JSON numbers or as strings.
    void serveGood(bool asStrings)
    {
        // Writes a figure in either JSON form: n("8") gives 8, or "8" in quotes when asStrings is
        // set.
        const auto n = [asStrings](const char* figure) {
            return asStrings ? QByteArray("\"") + figure + '"' : QByteArray(figure);
        };
        // Both rates are against the euro, so a dollar price in yuan has to be worked out from the
        // two.
        fixer.setAnswer(RatesPath,
                        CannedAnswer::json(R"({"success":true,"timestamp":1513000000,"base":"EUR",)"
                                           R"("date":"2017-12-11","rates":{"CNY":)" +
                                           n("8") + R"(,"USD":)" + n("1.25") + "}}"));
        const QList<std::pair<const char*, const char*>> prices{{"tZECUSD", "200"}, {"tETHUSD", "400"},
                                                                {"tETCUSD", "20"},  {"tBTGUSD", "10"},
                                                                {"tETPUSD", "2"},   {"tXMRUSD", "100"}};
        for (const auto& [symbol, last] : prices) {
            // The last price is the seventh element, index 6. The other elements are the same for
            // every symbol, so a reader that takes the wrong index gets 200.5 for ETP instead of
            // 2.
            bitfinex.setAnswer(QByteArray("/v2/ticker/") + symbol,
                               CannedAnswer::json("[199.5,12.3,200.5,8.1,-3.2,-0.0157," + n(last) +
                                                  ",40321.7,210.1,190.2]"));
        }
        const QList<std::pair<const char*, const char*>> bids{
            {"USDT-BTC", "10000"}, {"BTC-SC", "0.000001"}, {"BTC-DCR", "0.005"}, {"BTC-LBC", "0.00002"}};
        for (const auto& [market, bid] : bids) {
            // The query is part of the key, which gives each market its own answer on one path.
            // Ask and Last are 1 throughout, so a reader that takes them instead of Bid stands
            // out.
            bittrex.setAnswer(MarketPath + "?market=" + market,
                              CannedAnswer::json(R"({"success":true,"message":"","result":{"Bid":)" + n(bid) +
                                                 R"(,"Ask":1,"Last":1}})"));
        }
        whattomine.setAnswer(ListPath, CannedAnswer::json(coinList(asStrings)));
    }

    static QByteArray coinList(bool asStrings)
    {
        // Name, id, network hash and daily reward. Just the last two follow asStrings; the id
        // stays a bare number and btc_revenue24 a string in both forms.
        const QList<std::tuple<const char*, const char*, const char*, const char*>> coins{
            {"Zcash", "166", "500000000", "0.5"},
            {"Ethereum", "151", "250000000000000", "2"},
            {"EthereumClassic", "162", "7500000000000", "0.1"},
            {"BitcoinGold", "214", "3000000", "0.1"},
            {"Metaverse", "209", "90000000000", "0.1"},
            {"Monero", "101", "400000000", "0.1"},
            {"Sia", "161", "5000000000000000", "0.1"},
            {"Decred", "152", "2000000000000000", "0.1"},
            {"Pascalcoin", "172", "500000000000", "0.1"},
            {"LBRY", "164", "4000000000000", "0.1"}};
        QByteArray body = R"({"coins":{)";
        // JSON allows no comma after the last member, so the comma goes before each coin but the
        // first.
        bool first = true;
        for (const auto& [name, id, nethash, rewards] : coins) {
            if (!first)
                body += ',';
            first = false;
            const auto q = [asStrings](const char* figure) {
                return asStrings ? QByteArray("\"") + figure + '"' : QByteArray(figure);
            };
            body += QByteArray("\"") + name + R"(":{"id":)" + id +
                    R"(,"tag":"X","algorithm":"A","nethash":)" + q(nethash) + R"(,"estimated_rewards24":)" +
                    q(rewards) + R"(,"btc_revenue24":"0.0001"})";
        }
        body += "}}";
        return body;
    }

    // A rig online with its coin and hashrate (the status bar's totals).
    void addRig(const QString& name, const QString& coin, const QString& speed)
    {
        // Counted up before use: the first rig is connection 1 at 10.0.0.1. The number is also the
        // last part of the address, which suits up to 255 rigs.
        const ConnectionId connection = ++m_connections;
        LinkEvent up;
        up.kind = LinkEvent::Kind::Connected;
        up.connection = connection;
        up.peerIp = QStringLiteral("10.0.0.%1").arg(connection);
        LinkEvent report;
        report.connection = connection;
        report.status.set(StatusField::Miner, name);
        report.status.set(StatusField::Speed, speed);
        report.status.set(StatusField::Coin, coin);
        report.status.set(StatusField::Card, u"N");
        report.status.set(StatusField::Code, u"");
        report.status.set(StatusField::Pcid, QStringLiteral("PC-") + name);
        // One batch with the connection first, so the report belongs to a rig the registry has
        // just been told about.
        registry.applyBatch({up, report});
    }

    QStringList logTexts() const
    {
        QStringList texts;
        for (const RunLogEntry& entry : log.entries())
            texts << entry.text;
        return texts;
    }

    // The requests one server received, as their targets (path and query).
    static QList<QByteArray> targets(const LoopbackHttpServer& server)
    {
        QList<QByteArray> all;
        for (const RecordedRequest& request : server.requests())
            all << request.target;
        return all;
    }

    // Members are built in this order: the folder comes before the files in it, and the clock
    // before the log, web client and registry that take it.
    QTemporaryDir dir;
    ManualClock clock;
    LogFile logFile;
    RunLog log;
    WebClient web;
    RigRegistry registry;
    std::unique_ptr<Settings> settings;
    RecordingPrompter prompter;
    LoopbackHttpServer fixer;
    LoopbackHttpServer bitfinex;
    LoopbackHttpServer bittrex;
    LoopbackHttpServer whattomine;

private:
    ConnectionId m_connections = 0;
};
