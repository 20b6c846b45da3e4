/*
 * Drives a push channel end to end against a push service on the loopback interface: a phone is
 * associated, a token is fetched, alarm notices go out as template messages and the day's count is
 * kept in a file. Tests change settings, service state or clock on a PushFarm, then associate,
 * push and let the channel settle. What happened is read from outside: requests the service
 * recorded, log lines, the count file and a search for leaked secrets. Settings and a prepared
 * count file must be in place before associate(), and pushes must settle before results are
 * compared. The _data methods supply rows to the test of the same name.
 */
#include "tst_pushchannel.h"

#include "alarms/alarmnotice.h"
#include "alarms/alarmrules.h"
#include "base/inifile.h"
#include "push/pushconfig.h"
#include "push/pushtexts.h"
#include "pushfarm.h"
#include "riglink/protocol.h"
#include "riglink/rigregistry.h"
#include "web/webtexts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
namespace K = SettingKeys;
using Service = LoopbackPushService;

Q_DECLARE_METATYPE(AlarmNotice)

namespace {

// The moment carried by the notices themselves, which the expected occurtime texts spell out as
// "2026-12-16 06:52:38". It is separate from farm.clock, which governs token expiry and the day
// being counted.
const QDateTime Raised(QDate(2026, 12, 16), QTime(6, 52, 38));

AlarmNotice hot(const QString& rig)
{
    return AlarmNotices::temperature(rig, 0, u"90"_s, 85, Raised);
}

// Digs out data.content.value of each message. A missing member yields an empty string, not an
// error, so the list is as long as the input and its size says nothing about the content.
QStringList contents(const QList<QJsonObject>& messages)
{
    QStringList texts;
    for (const QJsonObject& m : messages)
        texts << m[u"data"].toObject()[u"content"].toObject()[u"value"].toString();
    return texts;
}

// Sorted, so the lists compared with it must be written in alphabetical order; it proves which
// members exist, not the order in which they were sent.
QStringList keys(const QJsonObject& object)
{
    QStringList names = object.keys();
    names.sort();
    return names;
}

// Runs to the end of the list so that the newest request for the path wins. The result is null
// when the path was not requested, and it points at a list element rather than a copy: check it,
// and read it before causing more traffic.
const RecordedRequest* lastRequest(LoopbackHttpServer& server, const QByteArray& path)
{
    const RecordedRequest* found = nullptr;
    for (const RecordedRequest& r : server.requests())
        if (r.path == path)
            found = &r;
    return found;
}

// Opens the file anew on each call, so the tests see what the channel has written out and not a
// number it holds in memory.
QString countFileValue(const PushFarm& farm, const QString& key)
{
    return IniFile(farm.countFile()).value(u"day"_s, key);
}

} // namespace

// Association.

namespace {
// How a row departs from a working farm. Bound, PhoneNotBound, NoPhone and HostilePhone need no
// branch in association(), because the phone column alone produces them; the other four change a
// setting there.
enum class Setup {
    Bound,
    PhoneNotBound,
    WrongKey,
    NoBinding,
    NoPhone,
    NotConfigured,
    HostilePhone,
    AddressWithQuery
};
}
Q_DECLARE_METATYPE(Setup)

void PushChannelTest::association_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("phone"); // as stored
    // Whether the lookup should reach the service. Where it is false, the test also demands that
    // the server saw no request whatever, even after a push.
    QTest::addColumn<bool>("asked");
    // The complete log after associating, compared exactly: an empty list demands silence.
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("associated");

    const QString p = PushFarm::Phone;
    QTest::newRow("bound") << Setup::Bound << p << true << QStringList() << true;
    // The digit at the end of the log line is the code the service answered with, so this row and
    // the one with a wrong key differ by 0 and 2.
    QTest::newRow("phone not bound at the service")
        << Setup::PhoneNotBound << u"13900000000"_s << true
        << QStringList{PushTexts::AssociationFailed + u'0'} << false;
    QTest::newRow("wrong access key")
        << Setup::WrongKey << p << true << QStringList{PushTexts::AssociationFailed + u'2'} << false;
    // Having no binding, or no phone, is an ordinary state and leaves the log empty, whereas a
    // registered phone with no lookup address is worth a line.
    QTest::newRow("no binding stored") << Setup::NoBinding << p << false << QStringList() << false;
    QTest::newRow("registered without a phone")
        << Setup::NoPhone << QString() << false << QStringList() << false;
    QTest::newRow("push not configured")
        << Setup::NotConfigured << p << false << QStringList{PushTexts::NotConfigured} << false;
    // A hand-edited phone can add nothing to the query: the service sees it whole.
    QTest::newRow("phone with query characters") << Setup::HostilePhone << u"138 0013&key=x#y"_s << true
                                                 << QStringList{PushTexts::AssociationFailed + u'0'} << false;
    // The stored address already ends in ?v=2, so the channel's own items have to join that query
    // instead of starting a second one.
    QTest::newRow("lookup address with a query")
        << Setup::AddressWithQuery << p << true << QStringList() << true;
}

// Runs one association per row and follows it through to a push. associate() returns true in the
// failing rows as well: it tells that the attempt came to an end, and binding().associated() tells
// how.
void PushChannelTest::association()
{
    QFETCH(Setup, setup);
    QFETCH(QString, phone);
    QFETCH(bool, asked);
    QFETCH(QStringList, log);
    QFETCH(bool, associated);

    PushFarm farm;
    QVERIFY(farm.started);
    farm.settings.setValue(K::WeChatPhone, phone);
    if (setup == Setup::WrongKey)
        farm.settings.setValue(K::PushAccessKey, u"0000000000000000"_s);
    if (setup == Setup::NoBinding)
        farm.settings.setFlag(K::WeChatRegistered, false);
    if (setup == Setup::NotConfigured)
        farm.settings.setValue(K::PushLookupAddress, QString());
    if (setup == Setup::AddressWithQuery)
        farm.settings.setValue(K::PushLookupAddress, farm.address(Service::LookupPath) + u"?v=2"_s);

    QVERIFY(farm.associate());
    // Compared before the push below, which adds a Sent line in the rows that are associated.
    QCOMPARE(farm.logTexts(), log);
    QCOMPARE(farm.channel->binding().associated(), associated);

    const QList<QUrlQuery> lookups = farm.service.queries(Service::LookupPath);
    QCOMPARE(lookups.size(), asked ? 1 : 0);
    if (asked) {
        // FullyDecoded, because the default form can leave ambiguous characters percent-encoded.
        // For "138 0013&key=x#y" the whole text must come back; sent raw, the & would end the
        // phone at "138 0013" and the # would start a fragment.
        QCOMPARE(lookups[0].queryItemValue(u"phone"_s, QUrl::FullyDecoded), phone);
        QCOMPARE(lookups[0].queryItemValue(u"key"_s), farm.settings.value(K::PushAccessKey));
        QCOMPARE(lookups[0].queryItemValue(u"code"_s), PushFarm::Code);
        if (setup == Setup::AddressWithQuery)
            QCOMPARE(lookups[0].queryItemValue(u"v"_s), u"2"_s);
    }
    const QList<QUrlQuery> counts = farm.service.queries(Service::CountPath);
    // The day's count is requested once, and only after a lookup that gave a binding; a failed
    // association stops at the lookup.
    QCOMPARE(counts.size(), associated ? 1 : 0);
    if (associated) {
        QCOMPARE(counts[0].queryItemValue(u"code"_s), PushFarm::Code);
        QCOMPARE(farm.channel->binding().openId, PushFarm::OpenId);
        QCOMPARE(farm.channel->binding().weChat, u"farm_ops"_s);
        QCOMPARE(farm.channel->binding().email, u"ops@example.cn"_s);
    }

    QVERIFY(farm.pushAndSettle(hot(u"rig01"_s)));
    QCOMPARE(farm.service.templateMessages().size(), associated ? 1 : 0);
    // Without a binding the notice is dropped before a token is fetched, not merely before the
    // message is posted.
    if (!associated)
        QCOMPARE(farm.service.queries(Service::TokenPath).size(), 0);
    if (!asked)
        QCOMPARE(farm.service.server().requests().size(), 0);
    QCOMPARE(farm.leakedSecret(), QString());
}

void PushChannelTest::pushStaysOffUntilAnAssociationSucceeds()
{
    // One channel passes through three states: phone unknown, phone bound, binding void. A notice
    // is pushed in each, and just the middle one may arrive.
    PushFarm farm;
    QVERIFY(farm.started);
    const QString phone = u"13900000000"_s;
    farm.settings.setValue(K::WeChatPhone, phone);
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"rig01"_s)));
    QCOMPARE(farm.service.server().requests().size(), 1); // the lookup alone

    // The operator binds the phone at the service; the next association takes it.
    farm.service.bindPhone(phone, {{}, {}, PushFarm::OpenId});
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"rig02"_s)));
    // One message, not two: the notice for rig01 was discarded while unassociated and is not
    // delivered late once the binding exists.
    QCOMPARE(contents(farm.service.templateMessages()).size(), 1);

    // The binding is void at the service now (this PC bound again elsewhere).
    farm.service.server().setAnswer(
        "/void", CannedAnswer::json(R"({"code":3,"Email":"","WeChat":"","openid":"","phone":""})"));
    // The new address applies from the next associate(), on the same open channel.
    farm.settings.setValue(K::PushLookupAddress, farm.address("/void"));
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"rig03"_s)));
    // Still the one message from before: a failed association also takes away a binding that had
    // worked, so rig03 goes nowhere.
    QCOMPARE(farm.service.templateMessages().size(), 1);
    // Two failures and one delivery. The dropped notices for rig01 and rig03 leave no line of
    // their own.
    QCOMPARE(farm.logTexts(), (QStringList{PushTexts::AssociationFailed + u'0', PushTexts::Sent,
                                           PushTexts::AssociationFailed + u'3'}));
    QVERIFY(!farm.channel->binding().associated());
}

// Messages.

void PushChannelTest::templateMessage_data()
{
    // The four text columns are the values expected in the message's data members of the same
    // names; templateMessage() adds the colours, which do not vary by row.
    QTest::addColumn<AlarmNotice>("notice");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("occurtime");

    QTest::newRow("long offline") << AlarmNotices::longOffline(u"rig07"_s, Raised) << u"矿机离线告警"_s
                                  << u"rig07，离线时间已经超过3分钟"_s << u"矿机离线，请尽快处理"_s
                                  << u"2026-12-16 06:52:38"_s;
    // Uses a time other than Raised, with a month and day that need a leading zero, to show that
    // occurtime comes from the notice and is padded.
    QTest::newRow("silent rigs") << AlarmNotices::silentPush({u"rig01"_s, u"rig02"_s},
                                                             QDateTime(QDate(2026, 2, 3), QTime(23, 59, 59)))
                                 << u"矿机宕机告警"_s << u"rig01、rig02，已经超过三分钟没有数据更新"_s
                                 << u"矿机宕机，请尽快处理"_s << u"2026-02-03 23:59:59"_s;
    // The "\n" of the push texts arrives as a line break.
    QTest::newRow("temperature") << hot(u"rig01"_s) << u"矿机温度告警"_s
                                 << u"rig01，GPU0：目前温度为90\n高于预设温度:85"_s
                                 << u"矿机温度过高，请注意处理"_s << u"2026-12-16 06:52:38"_s;
    QTest::newRow("hashrate") << AlarmNotices::hashrate(u"rig03"_s, 2, u"18.5"_s, u"Mh/s"_s, 25, Raised)
                              << u"矿机算力告警"_s << u"rig03，GPU2：目前算力为18.5\n低于预设算力:25"_s
                              << u"矿机算力异常，请尽快处理"_s << u"2026-12-16 06:52:38"_s;
    QTest::newRow("monitor fault") << AlarmNotices::monitorFault(Raised) << u"监控故障告警"_s
                                   << u"监控端在线矿机数为0，可能监控端网络出现故障。"_s << u"请检测监控端"_s
                                   << u"2026-12-16 06:52:38"_s;
    // A rig names itself: quotes, backslashes and braces stay its name.
    const QString hostile = uR"(r"1\</x>","touser":"evil"}{)"_s + u"\t矿"_s;
    // Pasted in without escaping, this name would close its string and bring in a second touser.
    // The expected content holds the name unchanged, tab included, and templateMessage() checks
    // that touser is still the bound openid.
    QTest::newRow("rig name with JSON in it")
        << hot(hostile) << u"矿机温度告警"_s << hostile + u"，GPU0：目前温度为90\n高于预设温度:85"_s
        << u"矿机温度过高，请注意处理"_s << u"2026-12-16 06:52:38"_s;
}

// Pushes one notice and checks the request as a whole: members, texts, colours, headers, raw bytes
// and query.
void PushChannelTest::templateMessage()
{
    QFETCH(AlarmNotice, notice);
    QFETCH(QString, first);
    QFETCH(QString, content);
    QFETCH(QString, remark);
    QFETCH(QString, occurtime);

    PushFarm farm;
    QVERIFY(farm.started);
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(notice));
    QCOMPARE(farm.logTexts(), QStringList{PushTexts::Sent});

    QCOMPARE(farm.service.templateMessages().size(), 1);
    const QJsonObject message = farm.service.templateMessages().first();
    // The full set of members is compared here and for data, so a member too many fails as surely
    // as one missing.
    QCOMPARE(keys(message), (QStringList{u"data"_s, u"template_id"_s, u"touser"_s}));
    QCOMPARE(message[u"touser"].toString(), PushFarm::OpenId);
    QCOMPARE(message[u"template_id"].toString(), farm.service.templateId);
    const QJsonObject data = message[u"data"].toObject();
    QCOMPARE(keys(data), (QStringList{u"content"_s, u"first"_s, u"occurtime"_s, u"remark"_s}));
    // Holds when the member consists of exactly a colour and a value and both match. A missing
    // member reads as an empty object and fails on its keys.
    const auto check = [&data](const QString& name, const QString& value, const QString& colour) {
        const QJsonObject member = data[name].toObject();
        return keys(member) == QStringList{u"color"_s, u"value"_s} && member[u"value"].toString() == value &&
               member[u"color"].toString() == colour;
    };
    QVERIFY(check(u"first"_s, first, u"#FF0000"_s));
    QVERIFY(check(u"content"_s, content, u"#173177"_s));
    QVERIFY(check(u"occurtime"_s, occurtime, u"#173177"_s));
    QVERIFY(check(u"remark"_s, remark, u"#228B22"_s));

    const RecordedRequest* request = lastRequest(farm.service.server(), Service::TemplatePath);
    QVERIFY(request);
    QCOMPARE(request->method, QByteArray("POST"));
    QCOMPARE(request->header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    // UTF-8 throughout, members in the order the doc writes them.
    QCOMPARE(QString::fromUtf8(request->body).toUtf8(), request->body);
    // Looks at the raw bytes because parsing loses the order: QJsonObject keeps its members sorted
    // by key, so data would come first there.
    QVERIFY(request->body.startsWith(R"({"touser":")" + PushFarm::OpenId.toUtf8() + R"(","template_id":")"));
    const QUrlQuery query = farm.service.queries(Service::TemplatePath).first();
    // The access token is the sole query item; the openid travels in the body.
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(u"access_token"_s), farm.service.currentToken());
    QCOMPARE(farm.leakedSecret(), QString());
}

// The token.

void PushChannelTest::tokenReusedAndRenewed()
{
    // Follows one token through reuse, refusal and timed renewal. Two numbers are kept apart
    // throughout: queries(TemplatePath) counts posts, templateMessages() the messages the service
    // accepted.
    PushFarm farm;
    QVERIFY(farm.started);
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"a"_s)));
    QVERIFY(farm.pushAndSettle(hot(u"b"_s)));
    QCOMPARE(farm.service.tokensIssued(), 1);
    QCOMPARE(farm.service.queries(Service::TokenPath).first().queryItemValue(u"code"_s), PushFarm::Code);

    // Expired at WeChat: a new token, the message once more.
    farm.service.expireToken();
    QVERIFY(farm.pushAndSettle(hot(u"c"_s)));
    QCOMPARE(farm.service.tokensIssued(), 2);
    // a and b took one post each, c took two: refused with the old token, then repeated with the
    // new one, 1 + 1 + 2 = 4.
    QCOMPARE(farm.service.queries(Service::TemplatePath).size(), 4);

    // Kept until five minutes before its 7200 s run out, then fetched first.
    farm.clock.advance(7200 - 300 - 1);
    // 6899 s after the second token was issued, one second short of the margin, so it is used
    // again.
    QVERIFY(farm.pushAndSettle(hot(u"d"_s)));
    QCOMPARE(farm.service.tokensIssued(), 2);
    // At 6900 s, with 300 s left, the token is renewed before the post. e therefore costs a single
    // post, and the total is 4 + 1 + 1 = 6; a renewal after a refusal would have made it 7.
    farm.clock.advance(1);
    QVERIFY(farm.pushAndSettle(hot(u"e"_s)));
    QCOMPARE(farm.service.tokensIssued(), 3);
    QCOMPARE(farm.service.queries(Service::TemplatePath).size(), 6);

    QCOMPARE(contents(farm.service.templateMessages()).size(), 5);
    QCOMPARE(farm.logCount(PushTexts::Sent), 5);
    // No lines besides the five Sent: a refusal mended by a new token is not reported.
    QCOMPARE(farm.logTexts().size(), 5);
    QCOMPARE(farm.leakedSecret(), QString());
}

// The repeat after a refusal is limited to one, otherwise a token service that keeps giving out
// the same bad token would hold the channel in a loop.
void PushChannelTest::renewedTokenRefusedToo()
{
    PushFarm farm;
    QVERIFY(farm.started);
    // A token service that hands out a token WeChat does not know.
    const QString stale = u"stale-token-secret"_s;
    farm.service.server().setAnswer(
        "/stale", CannedAnswer::json(R"({"access_token":")" + stale.toUtf8() + R"(","expires_in":7200})"));
    farm.settings.setValue(K::PushTokenAddress, farm.address("/stale"));
    QVERIFY(farm.associate());

    QVERIFY(farm.pushAndSettle(hot(u"a"_s)));
    // Fetch, post, refusal, fetch, post, refusal: two of each, then the notice is given up with
    // one log line carrying the service's code.
    QCOMPARE(farm.service.queries("/stale").size(), 2);
    QCOMPARE(farm.service.queries(Service::TemplatePath).size(), 2);
    QCOMPARE(farm.logTexts(), QStringList{PushTexts::SendFailed + u"40001"_s});
    // The next notice tries afresh, once again.
    QVERIFY(farm.pushAndSettle(hot(u"b"_s)));
    // Two further posts, so the allowance of one repeat belongs to the notice and is not used up
    // for the channel.
    QCOMPARE(farm.service.queries(Service::TemplatePath).size(), 4);
    QCOMPARE(farm.logCount(PushTexts::SendFailed + u"40001"_s), 2);
    // This token did not come from the farm's own token route, so it is named here as a further
    // secret to search for.
    QCOMPARE(farm.leakedSecret({stale}), QString());
}

// Checks that notices pushed during the association and during the token fetch are kept, and leave
// in the order they came.
void PushChannelTest::noticesWaitInOrder()
{
    PushFarm farm;
    QVERIFY(farm.started);
    // Holds the token reply back long enough for b and c to be pushed while a is still waiting for
    // it.
    farm.service.tokenDelayMs = 200;
    // Opened here and associated through the channel itself, because the test has to act while the
    // association is still running; farm.associate() would return after it had finished.
    farm.open();
    // The first arrives before the association has answered, the others
    // while the token is on its way.
    QSignalSpy associated(farm.channel.get(), &PushChannel::associationChanged);
    farm.channel->associate();
    // Guards the premise: had the association finished already, pushing a would not show that a
    // notice can wait for it.
    QVERIFY(farm.channel->associating());
    farm.channel->push(hot(u"a"_s));
    QVERIFY(associated.wait());
    QVERIFY(QTest::qWaitFor([&farm] { return farm.service.tokensIssued() == 1; }));
    farm.channel->push(hot(u"b"_s));
    // Notices of the same kind pushed in one moment are joined into one message, as
    // gatheredAndShared() shows. Turning the event loop here keeps b and c apart.
    QCoreApplication::processEvents(); // b goes on its own
    farm.channel->push(hot(u"c"_s));
    // a is counted too: a notice remains waiting while its token is being fetched.
    QCOMPARE(farm.channel->waiting(), 3);
    QVERIFY(farm.settle());
    QCOMPARE(contents(farm.service.templateMessages()),
             (QStringList{hot(u"a"_s).content, hot(u"b"_s).content, hot(u"c"_s).content})
                 .replaceInStrings(u"\\n"_s, u"\n"_s));
    // Three messages waited on one fetch; b and c did not start their own.
    QCOMPARE(farm.service.tokensIssued(), 1);
}

// The daily cap.

void PushChannelTest::dailyCapUntilMidnight()
{
    PushFarm farm;
    QVERIFY(farm.started);
    // With a cap of 3, a and b go out. c meets the last slot and is held back, and the summary
    // takes that slot, which is why it reports one alarm held back. d and e are then held without
    // a further word.
    farm.settings.setValue(K::PushDailyCap, u"3"_s);
    farm.clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 50)));
    QVERIFY(farm.associate());
    for (const QString& rig : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        QVERIFY(farm.pushAndSettle(hot(rig)));

    const QString capText = u"超过每日微信发送3条上限，不能继续发送，0点后恢复。"_s;
    // Two alarms, and the day's last message is kept for the summary.
    QCOMPARE(farm.service.templateMessages().size(), 2);
    QCOMPARE(farm.logTexts(), (QStringList{PushTexts::Sent, PushTexts::Sent, capText}));
    // The phone hears it once, from the customer-service account, with the
    // alarms held back until it went.
    QCOMPARE(farm.service.customerMessages().size(), 1);
    // Checked twice: as raw bytes against the texts the message is built from, then parsed, to
    // show that the result is valid JSON with the right members.
    const QByteArray body = farm.service.customerMessages().first();
    QVERIFY(body.startsWith(PushTexts::CustomerOpen.toUtf8() + PushFarm::OpenId.toUtf8() +
                            PushTexts::CustomerText.toUtf8()));
    const QJsonObject told = QJsonDocument::fromJson(body).object();
    QCOMPARE(told[u"touser"].toString(), PushFarm::OpenId);
    QCOMPARE(told[u"msgtype"].toString(), u"text"_s);
    QCOMPARE(told[u"text"].toObject()[u"content"].toString(), capText + PushTexts::HeldBack.arg(1));
    QCOMPARE(told[u"customservice"].toObject()[u"kf_account"].toString(), farm.service.customerAccount);
    // Three messages, the summary among them, and the cap told.
    QCOMPARE(countFileValue(farm, u"date"_s), u"2026-12-16"_s);
    QCOMPARE(countFileValue(farm, u"count"_s), u"3"_s);
    QCOMPARE(countFileValue(farm, u"told"_s), u"1"_s);

    // The last second of the day: the cap must still hold, so f is not sent.
    farm.clock.set(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)));
    QVERIFY(farm.pushAndSettle(hot(u"f"_s)));
    // A restart on the same day: still capped, and not told again.
    farm.open();
    // The reopened channel has to learn from the count file that the day is used up and that the
    // phone has been told; without the stored told mark a second summary would go out.
    QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"g"_s)));
    QCOMPARE(farm.service.templateMessages().size(), 2);
    QCOMPARE(farm.service.customerMessages().size(), 1);
    QCOMPARE(farm.logCount(capText), 1);

    farm.clock.set(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)));
    // No new association is needed for the new day. The last message holds h alone, so alarms held
    // back yesterday do not come along, and the file starts again with the new date and a count of
    // 1.
    QVERIFY(farm.pushAndSettle(hot(u"h"_s)));
    QCOMPARE(contents(farm.service.templateMessages()).last(),
             hot(u"h"_s).content.replace(u"\\n"_s, u"\n"_s));
    QCOMPARE(countFileValue(farm, u"date"_s), u"2026-12-17"_s);
    QCOMPARE(countFileValue(farm, u"count"_s), u"1"_s);
    QCOMPARE(farm.leakedSecret(), QString());
}

void PushChannelTest::serviceCount_data()
{
    QTest::addColumn<int>("stored"); // lanmai.ini's count of today; -1: no file
    QTest::addColumn<int>("nub");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("cap");  // 每日上限
    QTest::addColumn<int>("sent"); // of five notices; the last slot is the summary's
    QTest::addColumn<int>("limit");

    // The limit is the smaller of max and cap, the count so far the larger of stored and nub, and
    // sent is limit - count - 1, not below 0. Here that is 100 - 98 - 1 = 1; in the next row 100 -
    // 99 - 1 = 0.
    QTest::newRow("service counted more") << -1 << 98 << 100 << 100 << 1 << 100;
    QTest::newRow("monitor counted more") << 99 << 5 << 100 << 100 << 0 << 100;
    QTest::newRow("service's limit lower") << -1 << 0 << 2 << 100 << 1 << 2;
    QTest::newRow("own cap lower") << 3 << 0 << 100 << 4 << 0 << 4;
    // The count of 10 is already past the limit of 4, yet the summary still goes out and brings
    // the file to 11.
    QTest::newRow("cap lowered below today's count") << 10 << 0 << 100 << 4 << 0 << 4;
}

// Associates with a given count in the file and another at the service, then pushes until the
// limit must have been met, and checks which number ruled.
void PushChannelTest::serviceCount()
{
    QFETCH(int, stored);
    QFETCH(int, nub);
    QFETCH(int, max);
    QFETCH(int, cap);
    QFETCH(int, sent);
    QFETCH(int, limit);

    PushFarm farm;
    QVERIFY(farm.started);
    // Written before associate(), so that the channel finds it when it starts; -1 leaves the file
    // out, as on a first run.
    if (stored >= 0)
        QVERIFY(writeBytes(farm.countFile(),
                           "[day]\r\ndate=2026-12-16\r\ncount=" + QByteArray::number(stored) + "\r\n"));
    farm.settings.setValue(K::PushDailyCap, QString::number(cap));
    farm.service.sentToday = nub;
    farm.service.dailyMax = max;
    QVERIFY(farm.associate());
    // Five notices exceed the free slots of every row, which is at most one, so each row reaches
    // its limit and the single cap line and summary can be demanded throughout.
    for (int i = 0; i < 5; ++i)
        QVERIFY(farm.pushAndSettle(hot(QString::number(i))));
    QCOMPARE(farm.service.templateMessages().size(), sent);
    QCOMPARE(farm.logCount(PushTexts::CapReached.arg(limit)), 1);
    QCOMPARE(farm.service.customerMessages().size(), 1);
    // The summary counts too (beyond the cap when the cap was lowered below the count).
    QCOMPARE(countFileValue(farm, u"count"_s), QString::number(std::max(limit, stored + 1)));
    QCOMPARE(countFileValue(farm, u"told"_s), u"1"_s);
}

// The day's budget.

namespace {

// Without an address the event carries an empty peerIp; the tests give one with Connected, and
// later events refer back to it by the connection number.
LinkEvent linkEvent(LinkEvent::Kind kind, ConnectionId connection, const QString& ip = {})
{
    LinkEvent e;
    e.kind = kind;
    e.connection = connection;
    e.peerIp = ip;
    return e;
}

LinkEvent report(ConnectionId connection, const QString& name, int temperature)
{
    LinkEvent e = linkEvent(LinkEvent::Kind::Status, connection);
    // Goes through parseStatus() rather than filling the status by hand, so the rigs look as they
    // would on the wire. arg() replaces both %1 with the name, then %2 with the temperature; %pcid
    // has no digit after the % and stays as it is.
    e.status = parseStatus(u"<矿工:%1><总算力:30><GPU:GPU0[%2℃（60）,30.000Mh/s]><币种:ETH><KH:A><code:>"
                           "{%pcid:PC-%1!}"_s.arg(name)
                               .arg(temperature)
                               .toStdString());
    return e;
}

} // namespace

// Runs the registry and the alarm rules in front of the channel, to show that one address with
// many rigs cannot use up the messages that other rigs need.
void PushChannelTest::hostileHostCannotSpendTheDay()
{
    PushFarm farm;
    QVERIFY(farm.started);
    QVERIFY(farm.associate());
    RigRegistry registry(farm.clock);
    AlarmRules rules(registry, farm.settings, farm.clock, farm.log, nullptr, farm.channel.get(), {});
    rules.setServiceRunning(true);
    // Turns the event loop after each batch, so that work queued by one batch is done before the
    // next is applied.
    const auto apply = [&](const LinkBatch& batch) {
        registry.applyBatch(batch);
        QCoreApplication::processEvents();
    };
    const int fakes = 130;
    const QString hostile = u"192.168.1.66"_s;

    // One host plays 130 hot rigs: one line each, then it closes them.
    for (int i = 0; i < fakes; ++i) {
        const ConnectionId c = ConnectionId(1 + i);
        apply({linkEvent(LinkEvent::Kind::Connected, c, hostile), report(c, u"fake%1"_s.arg(i), 99),
               linkEvent(LinkEvent::Kind::Disconnected, c)});
    }
    // The rigs left in the same batch in which they reported 99 degrees, so none of them has
    // settled, and neither check may turn them into a message.
    farm.clock.advance(200);
    rules.checkSettling();
    rules.checkOutages();
    QVERIFY(farm.settle());
    QCOMPARE(farm.service.templateMessages().size(), 0);

    // Again, and this time the rigs stay and keep going hot and cool, all day long.
    for (int i = 0; i < fakes; ++i) {
        // Numbers from 1000 up stay clear of the 1 to 130 used above, while the rig names are the
        // same as before.
        const ConnectionId c = ConnectionId(1000 + i);
        apply({linkEvent(LinkEvent::Kind::Connected, c, hostile), report(c, u"fake%1"_s.arg(i), 99)});
    }
    for (int round = 0; round < 40; ++round) {
        farm.clock.advance(71);
        rules.checkSettling();
        // Two batches, so that every rig first falls below the limit with 60 and then rises over
        // it with 99, a new alarm in each round. Inside this loop hot is the batch and hides the
        // helper function of that name.
        LinkBatch cool;
        LinkBatch hot;
        for (int i = 0; i < fakes; ++i) {
            cool.push_back(report(ConnectionId(1000 + i), u"fake%1"_s.arg(i), 60));
            hot.push_back(report(ConnectionId(1000 + i), u"fake%1"_s.arg(i), 99));
        }
        apply(cool);
        apply(hot);
        QVERIFY(farm.settle());
    }
    // The setting is a percentage, applied to a day of 100 messages: a value of 20, for example,
    // would allow 100 * 20 / 100 = 20.
    const int share = 100 * SettingKeys::PushSourceShare.defaultNumber() / 100;
    const int spent = int(farm.service.templateMessages().size());
    // Equality checks both sides: the host does get its share, and 40 rounds with 130 rigs do not
    // carry it one message further.
    QCOMPARE(spent, share);
    // One message names many rigs.
    QVERIFY(contents(farm.service.templateMessages()).first().contains(u"等130项"_s));
    // Logged once, although the host goes on raising alarms after its share is spent.
    QCOMPARE(farm.logCount(PushTexts::SourceShareReached.arg(hostile).arg(share)), 1);

    // A real rig elsewhere goes hot once it has settled: the phone hears of it.
    apply({linkEvent(LinkEvent::Kind::Connected, 5000, u"10.0.0.7"_s), report(5000, u"real"_s, 60)});
    // One second past the settling time. The rig was cool until then, so the 99 below is its first
    // alarm and may go out at once.
    farm.clock.advance(SettingKeys::PushSettleSeconds.defaultNumber() + 1);
    apply({report(5000, u"real"_s, 99)});
    QVERIFY(farm.settle());
    QCOMPARE(farm.service.templateMessages().size(), spent + 1);
    QCOMPARE(contents(farm.service.templateMessages()).last(),
             u"real，GPU0：目前温度为99\n高于预设温度:85"_s);
}

// Shows what the cap counts: messages, not alarms. Four alarms of two kinds take two of the three
// slots.
void PushChannelTest::gatheredAndShared()
{
    // Notices of one moment make one message per kind, in the silent push's form;
    // the last message of the day is the summary of what was held back.
    PushFarm farm;
    QVERIFY(farm.started);
    farm.settings.setValue(K::PushDailyCap, u"3"_s);
    // With no customer-service address the summary has to go out as a template message, so it
    // appears as the third one in the list below.
    farm.settings.setValue(K::PushCustomerAddress, QString());
    QVERIFY(farm.associate());
    // Works on its own copy of the notice and gives it a single source address, the way the sender
    // of an alarm is known to the channel.
    const auto from = [](AlarmNotice n, const QString& source) {
        n.sources = {source};
        return n;
    };
    farm.channel->push(from(hot(u"a"_s), u"10.0.0.1"_s));
    farm.channel->push(from(hot(u"b"_s), u"10.0.0.2"_s));
    farm.channel->push(from(AlarmNotices::longOffline(u"c"_s, Raised), u"10.0.0.3"_s));
    farm.channel->push(from(AlarmNotices::longOffline(u"d"_s, Raised), u"10.0.0.3"_s));
    QVERIFY(farm.settle());
    // a and b come from different addresses and are still joined: the kind decides. The
    // temperature message names the common limit once at its end, the offline message lists the
    // names alone.
    QCOMPARE(contents(farm.service.templateMessages()),
             (QStringList{u"a，GPU0：目前温度为90、b，GPU0：目前温度为90\n高于预设温度:85"_s,
                          u"c、d，离线时间已经超过3分钟"_s}));

    // The cap of 3: the third message is the summary, with every alarm held back.
    farm.channel->push(from(hot(u"e"_s), u"10.0.0.4"_s));
    // e meets the last slot and is held back, and the summary is sent in its place.
    QVERIFY(farm.settle());
    farm.channel->push(from(hot(u"f"_s), u"10.0.0.4"_s));
    QVERIFY(farm.settle());
    const QList<QJsonObject> messages = farm.service.templateMessages();
    QCOMPARE(messages.size(), 3);
    const QJsonObject data = messages.last()[u"data"].toObject();
    QCOMPARE(data[u"first"].toObject()[u"value"].toString(), PushTexts::SummaryFirst);
    // Says 1 because the summary was written before f arrived; the channel's own counter goes on
    // to 2.
    QCOMPARE(data[u"content"].toObject()[u"value"].toString(),
             PushTexts::CapReached.arg(3) + PushTexts::HeldBack.arg(1));
    QCOMPARE(farm.channel->heldBack(), 2);
    QCOMPARE(countFileValue(farm, u"count"_s), u"3"_s);
}

// Bad replies.

namespace {
// The ways a reply can be broken. NotJson has no branch in badReplies(), being the answer it
// starts from.
enum class Bad {
    NotJson,
    MissingMembers,
    ErrCodeText,
    Refused,
    EchoesSecrets,
    Huge,
    HugeUnannounced,
    Silent,
    Redirect,
    Status500
};

// Whatever is not one of the three routes tested falls to the template address, so a new route in
// badReplies_data() needs its own branch here, or the wrong setting would be bent.
SettingKey keyOf(const QByteArray& route)
{
    if (route == Service::LookupPath)
        return K::PushLookupAddress;
    if (route == Service::TokenPath)
        return K::PushTokenAddress;
    if (route == Service::CountPath)
        return K::PushCountAddress;
    return K::PushTemplateAddress;
}
} // namespace
Q_DECLARE_METATYPE(Bad)

void PushChannelTest::badReplies_data()
{
    QTest::addColumn<QByteArray>("route");
    QTest::addColumn<Bad>("bad");
    QTest::addColumn<QString>("line");

    // Added to failures of the transfer itself, such as size, timeout, status or redirect; a reply
    // that arrived but made no sense is reported without the host.
    const QString host = u"（127.0.0.1）"_s;
    const QString lookup = PushTexts::AssociationNoReply;
    const QString token = PushTexts::TokenFailed.arg(1);
    const QString send = PushTexts::SendFailed;
    const QString count = PushTexts::CountFailed;
    const QString unreadable = PushTexts::UnreadableReply;
    const QString huge = WebTexts::ErrorBodyTooLarge + host;
    const QString silent = WebTexts::ErrorTimeout + host;
    const QString moved = WebTexts::ErrorBadRedirect + host;

    QTest::newRow("lookup: not JSON") << Service::LookupPath << Bad::NotJson << lookup + unreadable;
    QTest::newRow("lookup: bound, no openid")
        << Service::LookupPath << Bad::MissingMembers << lookup + unreadable;
    QTest::newRow("lookup: 50 MB") << Service::LookupPath << Bad::Huge << lookup + huge;
    QTest::newRow("lookup: never answers") << Service::LookupPath << Bad::Silent << lookup + silent;
    // The lookup does follow the redirect, finds an HTML page there and reports it as unreadable.
    // The same redirect on a message is refused as such, further down.
    QTest::newRow("lookup: redirect elsewhere")
        << Service::LookupPath << Bad::Redirect << lookup + unreadable;
    QTest::newRow("token: not JSON") << Service::TokenPath << Bad::NotJson << token + unreadable;
    QTest::newRow("token: no access_token")
        << Service::TokenPath << Bad::MissingMembers << token + unreadable;
    QTest::newRow("token: refused with an errcode")
        << Service::TokenPath << Bad::Refused << PushTexts::TokenRefused.arg(u"1"_s, u"40013"_s);
    QTest::newRow("token: 50 MB") << Service::TokenPath << Bad::Huge << token + huge;
    QTest::newRow("token: never answers") << Service::TokenPath << Bad::Silent << token + silent;
    QTest::newRow("token: status 500")
        << Service::TokenPath << Bad::Status500 << token + WebTexts::ErrorStatus + u" 500"_s + host;
    QTest::newRow("message: not JSON") << Service::TemplatePath << Bad::NotJson << send + unreadable;
    QTest::newRow("message: no errcode") << Service::TemplatePath << Bad::MissingMembers << send + unreadable;
    QTest::newRow("message: errcode as text")
        << Service::TemplatePath << Bad::ErrCodeText << send + u"\"busy\""_s;
    // The service puts the access token and the openid into its errcode, which is part of the log
    // line; both must be masked, leaving two groups of stars with the space between them.
    QTest::newRow("message: errcode echoes secrets")
        << Service::TemplatePath << Bad::EchoesSecrets << send + u"\"*** ***\""_s;
    // With no length in the header, the limit can only be enforced on the bytes as they arrive.
    QTest::newRow("message: 50 MB, length unannounced")
        << Service::TemplatePath << Bad::HugeUnannounced << send + huge;
    QTest::newRow("message: never answers") << Service::TemplatePath << Bad::Silent << send + silent;
    QTest::newRow("message: redirect elsewhere") << Service::TemplatePath << Bad::Redirect << send + moved;
    QTest::newRow("count: not JSON") << Service::CountPath << Bad::NotJson << count + unreadable;
    QTest::newRow("count: members missing")
        << Service::CountPath << Bad::MissingMembers << count + unreadable;
    QTest::newRow("count: never answers") << Service::CountPath << Bad::Silent << count + silent;
}

// Breaks one route per row, checks the log line and that the damage stays local, then repairs the
// address and checks that the next notice goes out.
void PushChannelTest::badReplies()
{
    QFETCH(QByteArray, route);
    QFETCH(Bad, bad);
    QFETCH(QString, line);

    PushFarm farm(1000, 1024 * 1024);
    QVERIFY(farm.started);
    LoopbackHttpServer elsewhere;
    QVERIFY(elsewhere.start());
    elsewhere.setAnswer("/moved", CannedAnswer::text("<html>moved</html>", 200, "text/html"));
    QVERIFY(writeBytes(farm.countFile(), "; the day's count\r\n[day]\r\ndate=2026-12-16\r\ncount=5\r\n"));

    CannedAnswer answer = CannedAnswer::text("<html><body>Service busy</body></html>", 200, "text/html");
    if (bad == Bad::MissingMembers) {
        // Each reply is valid JSON lacking what its route needs: the lookup says bound but has no
        // openid, the token reply has just its lifetime, the count has no limit, the message reply
        // has no errcode.
        answer = CannedAnswer::json(route == Service::LookupPath  ? R"({"code":1,"phone":"13812345678"})"
                                    : route == Service::TokenPath ? R"({"expires_in":7200})"
                                    : route == Service::CountPath ? R"({"nub":"3"})"
                                                                  : R"({"errmsg":"ok"})");
    } else if (bad == Bad::Refused) {
        answer = CannedAnswer::json(R"({"errcode":40013,"errmsg":"invalid appid"})");
    } else if (bad == Bad::ErrCodeText) {
        answer = CannedAnswer::json(R"({"errcode":"busy","errmsg":"busy"})");
    } else if (bad == Bad::Huge || bad == Bad::HugeUnannounced) {
        answer.mode = CannedAnswer::Mode::Stream;
        // 50 MiB against the 1 MiB handed to the farm above, so the reply must be broken off long
        // before its end.
        answer.streamBytes = 50 * 1024 * 1024;
        answer.announceLength = bad == Bad::Huge;
    } else if (bad == Bad::Silent) {
        answer.mode = CannedAnswer::Mode::NeverAnswer;
    } else if (bad == Bad::Redirect) {
        // 307 asks the client to repeat the same method and body at the new address, so following
        // it would hand the whole message to the other server.
        answer = CannedAnswer::redirect(307, elsewhere.url(u"/moved"_s).toUtf8());
    } else if (bad == Bad::Status500) {
        answer = CannedAnswer::text("token service down", 500);
    }
    // A canned answer will not do here: the token and openid to be echoed are known only from the
    // request, one from its query and the other from its body.
    if (bad == Bad::EchoesSecrets) {
        farm.service.server().setResponder("/bad", [](const RecordedRequest& r) {
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            const QByteArray token = query.queryItemValue(u"access_token"_s).toUtf8();
            const QByteArray openId = QJsonDocument::fromJson(r.body)[u"touser"].toString().toUtf8();
            return CannedAnswer::json(R"({"errcode":")" + token + ' ' + openId + R"(","errmsg":"x"})");
        });
    } else {
        farm.service.server().setAnswer("/bad", answer);
    }
    // Kept before the setting is bent, to restore it in the second half of the test.
    const QString goodAddress = farm.address(route);
    farm.settings.setValue(keyOf(route), farm.address("/bad"));

    QVERIFY(farm.associate());
    // Only a bad lookup prevents the binding; a count that cannot be fetched does not.
    QCOMPARE(farm.channel->binding().associated(), route != Service::LookupPath);
    QVERIFY(farm.pushAndSettle(hot(u"a"_s)));
    // Prints the whole log on failure, since the row name alone does not show what was logged
    // instead.
    QVERIFY2(farm.logCount(line) == 1, qPrintable(farm.logTexts().join(u'\n')));
    // With a bad count route the message still goes out; the other three routes each stop it.
    QCOMPARE(farm.service.templateMessages().size(), route == Service::CountPath ? 1 : 0);
    // A message is never posted on to where a redirect points.
    if (route == Service::TemplatePath)
        QVERIFY(elsewhere.requests().isEmpty());

    // Nothing is stuck: with the service right again the next notice goes.
    farm.settings.setValue(keyOf(route), goodAddress);
    // A failed lookup left no binding, so it has to be repeated. In the token and message rows the
    // corrected address is taken up by the next push itself.
    if (route == Service::LookupPath)
        QVERIFY(farm.associate());
    QVERIFY(farm.pushAndSettle(hot(u"b"_s)));
    QCOMPARE(contents(farm.service.templateMessages()).last(),
             hot(u"b"_s).content.replace(u"\\n"_s, u"\n"_s));

    // Nothing stored is lost, nothing secret is told.
    QVERIFY(farm.settings.flag(K::WeChatRegistered));
    QCOMPARE(IniFile(farm.settings.configPath()).value(K::SectionWeChat, u"phone"_s), PushFarm::Phone);
    // The file began at 5. With a bad count route both a and b were delivered, making 7; in the
    // other rows just b was, making 6, so a failed send does not use up the day.
    const int counted = route == Service::CountPath ? 7 : 6;
    // Compared byte for byte: the leading comment line and the CRLF line ends must survive the
    // update, and no further key may appear.
    QCOMPARE(readBytes(farm.countFile()), "; the day's count\r\n[day]\r\ndate=2026-12-16\r\ncount=" +
                                              QByteArray::number(counted) + "\r\n");
    QCOMPARE(farm.leakedSecret(), QString());
}
