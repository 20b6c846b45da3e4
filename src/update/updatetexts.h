#pragma once

#include <QString>

// The words of the batch update, each written once here.
namespace UpdateTexts {

// The window and its controls.
inline const QString WindowTitle = QStringLiteral("软件更新");
inline const QString ColumnMiner = QStringLiteral("矿工名");
inline const QString ColumnStatus = QStringLiteral("更新状态");
inline const QString AddFile = QStringLiteral("添加文件");
inline const QString Start = QStringLiteral("开始");
inline const QString Cancel = QStringLiteral("取消");
// The open-file dialog: agent programs on Linux have no extension, so every
// file is offered as well.
inline const QString FileFilter = QStringLiteral("更新的程序(*.exe);;所有文件(*)");

// Opening.
inline const QString MenuTitle = QStringLiteral("批量更新");
inline const QString NoRigOnline =
    QStringLiteral("启动批量更新失败，没有选择需要更新的矿机，或者选择的矿机不在线。");

// Choosing the file.
inline const QString TooLargeTitle = QStringLiteral("文件大小超限");
inline const QString TooLarge = QStringLiteral("选择传送文件太大，请选择正确的文件更新");
inline const QString FileTitle = QStringLiteral("更新文件");
inline const QString FileMissing = QStringLiteral("找不到所选的文件，或者它不是一个普通文件：");
inline const QString FileEmpty = QStringLiteral("所选的文件是空的，请选择正确的文件更新：");
inline const QString FileBadName =
    QStringLiteral("这个文件名无法传给矿机（含有矿机不能保存的字符），请把文件改名后再选择：");
inline const QString FileUnreadable = QStringLiteral("读取所选的文件失败：");
inline const QString FileChanged = QStringLiteral("所选的文件在读取时被改动了，请等它写完后重新选择：");
inline const QString FileNoCopy = QStringLiteral("无法在程序目录中保存更新文件的副本：");

// Starting and closing.
inline const QString IncompleteTitle = QStringLiteral("信息填写不全");
inline const QString NoFile = QStringLiteral("请先点击“添加文件”，选择需要更新的程序。");
inline const QString FileNotReady = QStringLiteral("正在读取所选的文件，请稍候再开始。");
inline const QString ConfirmClose = QStringLiteral("确认关闭批量更新，关闭后更新将全部取消。");
inline const QString PortInUse = QStringLiteral(
    "更新端口%1已被其他程序占用，矿机无法下载更新文件。请关闭占用该端口的程序后再点击“开始”。");
inline const QString PortFailed = QStringLiteral("更新端口%1无法打开（%2），矿机无法下载更新文件。");

// Row statuses: on the way.
inline const QString Waiting = QStringLiteral("等待客户端下载");
inline const QString Downloading = QStringLiteral("开始下载更新文件");
// Row statuses: how a rig ended.
inline const QString Verified = QStringLiteral("更新完成，矿机已校验文件无误");
inline const QString Unverified = QStringLiteral("文件已送达，但矿机没有回报校验结果（客户端版本较旧）");
inline const QString Refused = QStringLiteral("失败：矿机拒收更新文件（%1）");
inline const QString Mismatch = QStringLiteral("失败：矿机保存的文件与所选文件不一致");
inline const QString Broken = QStringLiteral("失败：传送中断，已送出%1/%2字节");
// Every byte went out, but the rig closed without reading them all.
inline const QString ClosedUnread = QStringLiteral("失败：矿机没有收完文件就断开了连接");
inline const QString Stalled = QStringLiteral("失败：矿机%1秒没有接收数据，传送已中止");
inline const QString NoResult = QStringLiteral("失败：文件已送出，矿机%1秒没有回报结果");
inline const QString NoDownload = QStringLiteral("失败：矿机%1秒内没有来下载");
inline const QString SendFailed = QStringLiteral("失败：矿机的连接没有接受更新命令");
inline const QString Offline = QStringLiteral("失败：矿机已断开连接");
inline const QString ReadError = QStringLiteral("失败：读取更新文件出错");

// The run log.
inline const QString Started = QStringLiteral("批量更新开始：%1台矿机，文件%2");
inline const QString RowLog = QStringLiteral("批量更新：%1，%2");
inline const QString Summary =
    QStringLiteral("批量更新结束：%1台更新完成，%2台文件已送达但未回报校验，%3台失败");
inline const QString Cancelled = QStringLiteral("批量更新已取消，%1台矿机未更新");
inline const QString Refusal = QStringLiteral("更新端口拒绝了来自%1的连接：%2");
inline const QString RefusalsMuted = QStringLiteral("更新端口拒绝的连接过多，以后的不再逐一记录");
// Why the update port closed a connection without a byte.
inline const QString NoTurn = QStringLiteral("现在没有矿机在等待下载");
inline const QString NotTheRig = QStringLiteral("不是正在更新的矿机");
inline const QString WrongName = QStringLiteral("请求的不是本次更新的文件");
inline const QString BadRequest = QStringLiteral("请求的格式不对");
inline const QString NoRequest = QStringLiteral("%1秒内没有发出请求");
inline const QString AlreadyServing = QStringLiteral("这台矿机已经在下载");
inline const QString TooManyWaiting = QStringLiteral("同时等待的连接过多");

} // namespace UpdateTexts
