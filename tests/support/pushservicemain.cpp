// The loopback push service as a program, for trying the monitor's phone
// alarms by hand: it binds one phone, writes its addresses into a config.ini
// and prints every request and message it receives.
//
//   loopback-pushservice --config DIR/config.ini [--port 8765] [--phone 13812345678]
//                        [--wechat farm_ops] [--email ops@example.cn] [--max 100]

#include "base/settings.h"
#include "support/loopbackpushservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The application object comes first: the parser reads its arguments and the server needs its
    // event loop.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("config.ini to write the addresses into"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("port (default: a free one)"),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("the phone bound on the account"),
                                   QStringLiteral("PHONE"), QStringLiteral("13812345678"));
    const QCommandLineOption weChat(QStringLiteral("wechat"),
                                    QStringLiteral("its WeChat ID (empty: not registered)"),
                                    QStringLiteral("ID"), QString());
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("its e-mail address"),
                                   QStringLiteral("ADDRESS"), QString());
    const QCommandLineOption max(QStringLiteral("max"),
                                 QStringLiteral("the daily limit the count query answers"),
                                 QStringLiteral("N"), QStringLiteral("100"));
    parser.addOptions({config, port, phone, weChat, email, max});
    // Ends the program here on --help or an unknown option, so nothing has been started or written
    // by then.
    parser.process(app);

    QTextStream out(stdout);
    LoopbackPushService service;
    // Text that is no number becomes 0, so the count query would then answer a limit of 0.
    service.dailyMax = parser.value(max).toInt();
    // The values follow the member order of User: email, weChat, openId. The default phone gets
    // the openid "oDEMO-13812345678".
    service.bindPhone(parser.value(phone), {parser.value(email), parser.value(weChat),
                                            QStringLiteral("oDEMO-") + parser.value(phone)});
    // With port 0 the system picks a free port when listening begins, so the addresses are written
    // and printed only after start() has succeeded.
    if (!service.start(quint16(parser.value(port).toUInt()))) {
        out << "cannot listen: " << service.server().errorText() << Qt::endl;
        return 1;
    }
    if (parser.isSet(config)) {
        const QString path = parser.value(config);
        // install.ini is looked for beside the given file; absolutePath() makes this work for a
        // bare file name too.
        Settings settings(path, QFileInfo(path).absolutePath() + QStringLiteral("/install.ini"));
        service.configure(settings);
        out << "addresses written to " << path << Qt::endl;
    }
    out << "push service at " << service.server().url() << ", phone " << parser.value(phone) << Qt::endl;
    // The lambda holds out by reference. out is declared before service and so outlives the server
    // that emits the signal.
    QObject::connect(&service.server(), &LoopbackHttpServer::requestReceived, &app,
                     [&out](const RecordedRequest& request) {
                         // Percent escapes are decoded for reading only; the recorded request is
                         // left as it arrived.
                         out << request.method << ' '
                             << QString::fromUtf8(QByteArray::fromPercentEncoding(request.target));
                         if (!request.body.isEmpty())
                             out << "\n    " << QString::fromUtf8(request.body);
                         // endl also flushes, so each request shows at once even when the output
                         // goes to a pipe or file.
                         out << Qt::endl;
                     });
    return QCoreApplication::exec();
}
