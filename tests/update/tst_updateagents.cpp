// The batch update through its window, against a running monitoring service
// and real rigagent processes on loopback.

#include "base/clock.h"
#include "base/iothread.h"
#include "base/runlog.h"
#include "base/settings.h"
#include "riglink/commandbatch.h"
#include "riglink/linkserver.h"
#include "riglink/monitorservice.h"
#include "riglink/rigregistry.h"
#include "support/agentfarm.h"
#include "support/recordingprompter.h"
#include "support/testfiles.h"
#include "update/updatetexts.h"
#include "update/updatewindow.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A rig of the test's own on the link: it reports once and, told to fetch
// the update, does what the case asks of it.
class FakeRig : public QObject {
public:
    enum class Behaviour {
        Ignore,               // never downloads
        DropWhileDownloading, // asks for the file, reads nothing, then its link goes
    };

    // Connects to the link and waits up to five seconds for the connection, then queues one
    // report. The socket sends it once the event loop runs, which rigsNamed() sees to, so the rig
    // does not show in the registry straight after construction.
    FakeRig(quint16 linkPort, const QString& name, Behaviour behaviour) : m_name(name), m_behaviour(behaviour)
    {
        connect(&m_link, &QTcpSocket::readyRead, this, &FakeRig::onCommand);
        m_link.connectToHost(u"127.0.0.1"_s, linkPort);
        m_link.waitForConnected(5000);
        // arg() puts the same name in both %1 places, so the first field and pcid agree. That name
        // is what rigsNamed() later matches by its prefix.
        m_link.write(
            (u"<矿工:%1><总算力:30><Shares:1><Rejected:0><运行时间:5><矿池延时:20><GPU:GPU0 60C 50%%>"
             u"<币种:ETH><KH:A><code:>{%pcid:%1!%version:1.0!}\n"_s.arg(name))
                .toUtf8());
    }
    const QString& name() const { return m_name; }

private:
    // Answers the update command. An ignoring rig reads the line and does nothing with it, so it
    // stays online while the batch waits for a download. The other kind takes port and file name
    // out of the command and opens a second connection for the file.
    void onCommand()
    {
        const QByteArray line = m_link.readAll();
        if (!line.startsWith("<SD:0>{") || m_behaviour == Behaviour::Ignore)
            return;
        // The 6 is the length of "%port:" and of "%file:", and a value runs up to the next '!'.
        // From "%port:8080!" the search yields the offset of the first 8 and a length of 4, so
        // "8080" is parsed.
        const qsizetype at = line.indexOf("%port:") + 6;
        const quint16 port = line.mid(at, line.indexOf('!', at) - at).toUShort();
        const qsizetype nameAt = line.indexOf("%file:") + 6;
        const QByteArray file = line.mid(nameAt, line.indexOf('!', nameAt) - nameAt);
        m_download.connectToHost(u"127.0.0.1"_s, port);
        // The file name is captured by value because the lambda can run after onCommand() has
        // returned and its locals are gone.
        connect(&m_download, &QTcpSocket::connected, this,
                [this, file] { m_download.write("GET /" + file + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
        // Once the head arrives, the rig goes offline.
        connect(&m_download, &QTcpSocket::readyRead, this, [this] { m_link.abort(); });
    }

    QString m_name;
    Behaviour m_behaviour;
    QTcpSocket m_link;
    QTcpSocket m_download;
};

// The seed is fixed, so every run sends the same bytes. Only whole 32-bit words are filled: size
// has to be a multiple of 4, or the last one to three bytes stay uninitialised. The 1'048'576
// bytes used here make 262'144 words.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(20261216);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

// Each case gets a fresh folder, service and agent farm from init(), opens an update window on
// rigs that have come online, and judges the outcome by row statuses, recorded prompts, the run
// log and the files the agents stored.
class UpdateAgentsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void updatesEveryRigByteForByte();
    void listsTheTickedRigsOnline();
    void closingMidBatchSendsNothingMore();
    void failedRigsDoNotStopTheBatch();
    void windowRefusesWhatCannotBeSent();

private:
    // Waits until the registry knows `count` more online rigs named with prefix.
    QList<RigKey> rigsNamed(const QString& prefix, int count);
    UpdateContext context(quint16 port = 0);
    UpdateWindow* openWindow(const QList<RigKey>& rigs, const UpdateBatch::Timeouts& timeouts = {});
    QString rigFile(const QString& miner, const QString& name) const;
    // Waits for the window's batch to end and returns the row statuses.
    QStringList runToEnd(UpdateWindow* window);

    // The order matters: the service is built from settings, log, prompter, clock and I/O thread,
    // so it is declared after them and destroyed before them.
    std::unique_ptr<QTemporaryDir> m_dir;
    SystemClock m_clock;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<RunLog> m_log;
    RecordingPrompter m_prompter;
    std::unique_ptr<IoThread> m_io;
    std::unique_ptr<MonitorService> m_service;
    std::unique_ptr<AgentFarm> m_agents;
};

// Builds the service from the parts it needs, and starts it before any agent exists. The cases ask
// m_service->port() where to connect, so no port number is written into them.
void UpdateAgentsTest::init()
{
    if (!AgentFarm::available())
        QSKIP("rigagent has not been built");
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings =
        std::make_unique<Settings>(m_dir->filePath(u"config.ini"_s), m_dir->filePath(u"install.ini"_s));
    m_log = std::make_unique<RunLog>(m_clock);
    // The prompter is a plain member that outlives a case. Assigning a new one drops the messages
    // of the case before, which would otherwise spoil the message counts.
    m_prompter = RecordingPrompter();
    m_io = std::make_unique<IoThread>();
    m_service = std::make_unique<MonitorService>(*m_settings, *m_log, m_prompter, m_clock, *m_io, 0);
    QVERIFY(m_service->start());
    m_agents = std::make_unique<AgentFarm>();
}

// Takes things down from the users to the used: windows first, since their context refers to the
// registry, the link and the I/O thread, then the agents, the service and last the I/O thread.
void UpdateAgentsTest::cleanup()
{
    // Deleting one window may take another with it. A QPointer turns null in that case, and
    // deleting null does nothing, so no window is deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<UpdateWindow*>(window))
            windows << window;
    qDeleteAll(windows);
    m_agents.reset();
    m_service.reset();
    m_io.reset();
}

// Polls the registry until exactly count online rigs carry the prefix; a higher number keeps it
// waiting too. On timeout the failure is recorded but the case runs on, with whatever the last
// poll found. Keys come in the registry's order, which need not be the order of starting.
QList<RigKey> UpdateAgentsTest::rigsNamed(const QString& prefix, int count)
{
    const RigRegistry& registry = m_service->registry();
    QList<RigKey> found;
    const auto collect = [&] {
        // Each poll starts from an empty list, so a rig that went offline in between is not kept
        // and none is counted twice.
        found.clear();
        for (const RigKey key : registry.keys()) {
            const RigRecord* rig = registry.find(key);
            if (rig->online && rig->miner.startsWith(prefix))
                found << key;
        }
        return found.size() == count;
    };
    if (!QTest::qWaitFor(collect, AgentFarm::TimeoutMs))
        QTest::qFail(qPrintable(u"the rigs named %1 did not all come online"_s.arg(prefix)), __FILE__,
                     __LINE__);
    return found;
}

// Bundles what a window works with. The port stays 0 except in windowRefusesWhatCannotBeSent(),
// which passes one that is already taken.
UpdateContext UpdateAgentsTest::context(quint16 port)
{
    return UpdateContext{m_service->registry(), m_service->link(), *m_io, *m_log, m_prompter, port,
                         m_dir->path()};
}

// Returns null when none of the given rigs is online, as listsTheTickedRigsOnline() checks, so
// callers test the pointer.
UpdateWindow* UpdateAgentsTest::openWindow(const QList<RigKey>& rigs, const UpdateBatch::Timeouts& timeouts)
{
    return UpdateWindow::open(nullptr, context(), rigs, timeouts);
}

// The agents are started with rigs as their update folder, and each miner stores under a folder of
// its own name: miner m and agent_new.exe give rigs/m/agent_new.exe.
QString UpdateAgentsTest::rigFile(const QString& miner, const QString& name) const
{
    return m_dir->filePath(u"rigs/"_s + miner + u'/' + name);
}

// Presses the start button and spins the event loop until the batch ends. An empty list means
// either a failure already recorded or a window that was closed on the way.
QStringList UpdateAgentsTest::runToEnd(UpdateWindow* window)
{
    // The batch can vanish with its window while the loop below runs, so it is held by a QPointer
    // and tested before each use after that wait.
    QPointer<UpdateBatch> batch = &window->batch();
    (void)QTest::qWaitFor([&] { return !batch->isReadingFile(); }, AgentFarm::TimeoutMs);
    window->findChild<QPushButton*>(u"按钮_开始"_s)->click();
    // The first test comes right after the click, with no waiting, so the batch has to be running
    // by the time click() returns. A batch that has been deleted counts as ended.
    if (!batch->isRunning() ||
        !QTest::qWaitFor([&] { return !batch || !batch->isRunning(); }, 4 * AgentFarm::TimeoutMs)) {
        QTest::qFail("the batch did not start and end", __FILE__, __LINE__);
        return {};
    }
    QStringList statuses;
    if (!batch) // the window was closed
        return statuses;
    for (const UpdateRow& row : batch->rows())
        statuses << row.status;
    return statuses;
}

void UpdateAgentsTest::updatesEveryRigByteForByte()
{
    m_agents->start(m_service->port(), u"rig"_s, 3, {u"--update-dir"_s, m_dir->filePath(u"rigs"_s)});
    const QList<RigKey> rigs = rigsNamed(u"rig"_s, 3);
    const QString path = m_dir->filePath(u"agent_new.exe"_s);
    const QByteArray program = randomBytes(1'048'576);
    QVERIFY(writeBytes(path, program));

    UpdateWindow* window = openWindow(rigs);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), UpdateTexts::WindowTitle);
    QCOMPARE(window->size(), QSize(410, 300));
    // The file is chosen the way the operator does: 添加文件 and the dialog.
    window->findChild<QPushButton*>(u"按钮_选择更新文件"_s)->click();
    auto* dialog = window->findChild<QFileDialog*>(u"通用对话框_选择更新文件"_s);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->nameFilters().contains(u"更新的程序(*.exe)"_s));
    dialog->selectFile(path);
    // accept() is a protected slot of QFileDialog, so it is called through the meta object. The
    // call is direct within this thread, and the path can be compared on the next line.
    QMetaObject::invokeMethod(dialog, "accept");
    QCOMPARE(window->findChild<QLineEdit*>(u"编辑框_文件路径"_s)->text(), path);

    const QStringList statuses = runToEnd(window);
    QCOMPARE(statuses, QStringList(3, UpdateTexts::Verified));
    const auto* model = window->findChild<QTableView*>(u"超级列表框_更新表"_s)->model();
    // Row n of the table has to belong to rigs[n]: the window keeps the order in which it was
    // given the rigs.
    for (int row = 0; row < 3; ++row) {
        const RigRecord* rig = m_service->registry().find(rigs[row]);
        QCOMPARE(model->index(row, 0).data().toString(), rig->miner);
        QCOMPARE(model->index(row, 1).data().toString(), UpdateTexts::Verified);
        QCOMPARE(readBytes(rigFile(rig->miner, u"agent_new.exe"_s)), program);
    }
    QVERIFY(m_log->entries().back().text == UpdateTexts::Summary.arg(3).arg(0).arg(0));
    // Mining went on: every rig is still online.
    QCOMPARE(m_service->registry().onlineCount(), 3);
}

void UpdateAgentsTest::listsTheTickedRigsOnline()
{
    m_agents->start(m_service->port(), u"stay"_s, 2);
    const int goes = m_agents->start(m_service->port(), u"gone"_s, 1);
    // The "gone" rig is appended last, so ticked.last() further down is the one that is offline.
    QList<RigKey> ticked = rigsNamed(u"stay"_s, 2) + rigsNamed(u"gone"_s, 1);
    m_agents->kill(goes);
    // The service learns of the killed agent only through its link, so the window may be opened
    // only after the count has dropped from 3 to 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->registry().onlineCount(), 2, AgentFarm::TimeoutMs);

    UpdateWindow* window = openWindow(ticked);
    QVERIFY(window);
    QCOMPARE(window->batch().rows().size(), 2);
    for (const UpdateRow& row : window->batch().rows())
        QVERIFY(row.miner.startsWith(u"stay"_s));
    delete window;

    // Nothing ticked, or only rigs that are offline: no window, one message.
    for (const QList<RigKey>& none : {QList<RigKey>{}, QList<RigKey>{ticked.last()}}) {
        // Without this, the second pass would also see the message of the first and the comparison
        // with a single text would fail.
        m_prompter.clear();
        QVERIFY(!openWindow(none));
        QCOMPARE(m_prompter.texts(), QStringList{UpdateTexts::NoRigOnline});
    }
}

// Closes the window from inside the batch's own signal, then reads from the agents' output which
// rigs had been sent a command.
void UpdateAgentsTest::closingMidBatchSendsNothingMore()
{
    const int agent =
        m_agents->start(m_service->port(), u"rig"_s, 3, {u"--update-dir"_s, m_dir->filePath(u"rigs"_s)});
    const QList<RigKey> rigs = rigsNamed(u"rig"_s, 3);
    const QString path = m_dir->filePath(u"agent_new.exe"_s);
    QVERIFY(writeBytes(path, randomBytes(1'048'576)));
    QPointer<UpdateWindow> window = openWindow(rigs);
    window->batch().chooseFile(path);

    // The operator closes the window while the second rig downloads, and says yes.
    bool asked = false;
    connect(&window->batch(), &UpdateBatch::rowChanged, this, [&](int row) {
        if (row == 1 && window->batch().rows()[1].status == UpdateTexts::Downloading && !asked) {
            // Set before close(), so that a further change of row 1, even one raised by the
            // closing itself, does not close the window a second time.
            asked = true;
            window->close();
        }
    });
    runToEnd(window);
    QVERIFY(asked);
    QCOMPARE(m_prompter.messages().size(), 1);
    QCOMPARE(m_prompter.messages().first().text, UpdateTexts::ConfirmClose);
    // The window may be deleted only on a later turn of the event loop, hence the retrying check.
    QTRY_VERIFY(window.isNull());

    // What each rig was told: the third nothing, even a while later.
    QTest::qWait(1000);
    const QByteArray printed = m_agents->printed(agent);
    QStringList told;
    // An agent's output line for a command is the miner's name, a tab and the command; cutting at
    // the first tab leaves the name. Order counts in the comparison below.
    for (const QByteArray& line : printed.split('\n'))
        if (line.contains("\t<SD:0>{"))
            told << QString::fromUtf8(line.left(line.indexOf('\t')));
    const RigRegistry& registry = m_service->registry();
    QCOMPARE(told, (QStringList{registry.find(rigs[0])->miner, registry.find(rigs[1])->miner}));
    // The download under way was cut off with the port.
    QVERIFY(m_log->entries().back().text == UpdateTexts::Cancelled.arg(2));
}

// Puts five rigs with five different outcomes into one batch, the sound one last, so its success
// shows that the batch went on past the failures before it.
void UpdateAgentsTest::failedRigsDoNotStopTheBatch()
{
    const QString folder = m_dir->filePath(u"rigs"_s);
    FakeRig ignoring(m_service->port(), u"ghost"_s, FakeRig::Behaviour::Ignore);
    // Each rig is awaited under its own prefix before the next is added. That fixes the positions
    // used below: 0 ghost, 1 damaged, 2 older, 3 dropping, 4 sound.
    QList<RigKey> rigs = rigsNamed(u"ghost"_s, 1);
    m_agents->start(m_service->port(), u"damaged"_s, 1, {u"--update-dir"_s, folder, u"--update-damage"_s});
    rigs += rigsNamed(u"damaged"_s, 1);
    m_agents->start(m_service->port(), u"older"_s, 1, {u"--update-dir"_s, folder, u"--update-unverified"_s});
    rigs += rigsNamed(u"older"_s, 1);
    FakeRig dropping(m_service->port(), u"dropping"_s, FakeRig::Behaviour::DropWhileDownloading);
    rigs += rigsNamed(u"dropping"_s, 1);
    m_agents->start(m_service->port(), u"sound"_s, 1, {u"--update-dir"_s, folder});
    rigs += rigsNamed(u"sound"_s, 1);

    const QString path = m_dir->filePath(u"agent_new.exe"_s);
    const QByteArray program = randomBytes(1'048'576);
    QVERIFY(writeBytes(path, program));
    UpdateBatch::Timeouts timeouts;
    // The ghost rig uses up this whole wait. Its status names the time in seconds, so 1000 ms must
    // match NoDownload.arg(1) below.
    timeouts.download = std::chrono::milliseconds(1000);
    UpdateWindow* window = openWindow(rigs, timeouts);
    window->batch().chooseFile(path);

    const QStringList statuses = runToEnd(window);
    QCOMPARE(statuses.size(), 5);
    QCOMPARE(statuses[0], UpdateTexts::NoDownload.arg(1));
    // The reason's wording is left open: filling the placeholder with nothing and dropping the
    // last character leaves the fixed opening to compare, and the reason only has to mention
    // sha256.
    QVERIFY2(statuses[1].startsWith(UpdateTexts::Refused.arg(QString()).chopped(1)) &&
                 statuses[1].contains(u"sha256"_s),
             qPrintable(statuses[1]));
    QCOMPARE(statuses[2], UpdateTexts::Unverified);
    // The lost link decides here, not the unfinished download, so the status differs from the
    // ghost rig's.
    QCOMPARE(statuses[3], UpdateTexts::Offline);
    QCOMPARE(statuses[4], UpdateTexts::Verified);

    const RigRegistry& registry = m_service->registry();
    // The damaged copy was never stored; the older agent's and the sound one's were.
    QVERIFY(!QFileInfo::exists(rigFile(registry.find(rigs[1])->miner, u"agent_new.exe"_s)));
    QCOMPARE(readBytes(rigFile(registry.find(rigs[2])->miner, u"agent_new.exe"_s)), program);
    QCOMPARE(readBytes(rigFile(registry.find(rigs[4])->miner, u"agent_new.exe"_s)), program);
    // One rig verified, one unverified, and three failed: ghost, damaged and dropping.
    QVERIFY(m_log->entries().back().text == UpdateTexts::Summary.arg(1).arg(1).arg(3));
}

void UpdateAgentsTest::windowRefusesWhatCannotBeSent()
{
    m_agents->start(m_service->port(), u"rig"_s, 1);
    const QList<RigKey> rigs = rigsNamed(u"rig"_s, 1);
    // Another program holds the update port: the window says so and stays usable.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any));
    UpdateWindow* window = UpdateWindow::open(nullptr, context(holder.serverPort()), rigs);
    QVERIFY(window && window->isVisible());
    QCOMPARE(m_prompter.texts(), QStringList{UpdateTexts::PortInUse.arg(holder.serverPort())});
    m_prompter.clear();

    // 开始 without a file asks for one.
    window->findChild<QPushButton*>(u"按钮_开始"_s)->click();
    QCOMPARE(m_prompter.messages().size(), 1);
    QCOMPARE(m_prompter.messages().first().title, UpdateTexts::IncompleteTitle);
    m_prompter.clear();

    // A file over the rig agent's limit is refused by its size alone.
    const QString large = m_dir->filePath(u"large.exe"_s);
    {
        QFile file(large);
        // Resizing sets the length without writing contents, one byte past the limit.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(UpdateFile::MaxBytes) + 1));
    }
    // The message is checked without any waiting, so chooseFile() has to refuse by size before it
    // returns.
    window->batch().chooseFile(large);
    QCOMPARE(m_prompter.messages().size(), 1);
    QCOMPARE(m_prompter.messages().first().title, UpdateTexts::TooLargeTitle);
    QCOMPARE(m_prompter.messages().first().text, UpdateTexts::TooLarge);
    QVERIFY(window->findChild<QLineEdit*>(u"编辑框_文件路径"_s)->text().isEmpty());
}

// This test has a main() of its own, and as its class is declared in a source file, the moc output
// is included below.
QTEST_MAIN(UpdateAgentsTest)
#include "tst_updateagents.moc"
