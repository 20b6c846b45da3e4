/*
 * Holds the wording as inline constants, so the source files that include it share one object for
 * each text. Some entries are whole labels; others are pieces that code joins with a value, so
 * their colons and blanks at either end are part of the result.
 */
#pragma once

#include <QString>

// The words of the help window, the about window and the release notices,
// each written once here.
namespace HelpTexts {

// The help window.
inline const QString HelpTitle = QStringLiteral("岚迈 矿工 使用说明");
inline const QString Contents = QStringLiteral("目录");
inline const QString SearchTab = QStringLiteral("搜索");
// Equal to SearchTab but separate: one names the tab, the other the button.
inline const QString SearchButton = QStringLiteral("搜索");
// States the rule HelpContents::search follows: blanks separate the words.
inline const QString SearchHint = QStringLiteral("输入要查找的字词，多个字词用空格分开");
// Shown as a row in the list of hits itself.
inline const QString NoHits = QStringLiteral("没有找到包含这些字词的主题。");
inline const QString Back = QStringLiteral("后退");
inline const QString Forward = QStringLiteral("前进");
inline const QString Home = QStringLiteral("主页");
inline const QString FindInTopic = QStringLiteral("在本页查找：");
inline const QString FindNext = QStringLiteral("查找下一个");
// Keep the %1: arg() puts the words looked for there.
inline const QString NotFoundInTopic = QStringLiteral("本页没有找到“%1”");

// The about window.
inline const QString AboutTitle = QStringLiteral("关于 岚迈 矿工");
inline const QString Version = QStringLiteral("版本：V4.6正式版");
// Goes before the maker's warning and indents its first line only.
inline const QString WarningIndent = QStringLiteral("    ");
inline const QString Ok = QStringLiteral("确定");
// The value follows directly in this and the next three; the full-width colon already leaves a
// gap.
inline const QString WebsiteLine = QStringLiteral("官方网站：");
inline const QString WeiboLine = QStringLiteral("官方微博：");
inline const QString EmailLine = QStringLiteral("联系邮箱：");
inline const QString ChatGroupLine = QStringLiteral("QQ交流群：");

// The release notices: the program's words, then the version number.
inline const QString NoticeZec = QStringLiteral("ZEC版本更新：V");
inline const QString NoticeXmr = QStringLiteral("XMR版本更新：V");
inline const QString NoticeEth = QStringLiteral("ETH/ETC版本更新：V");
inline const QString NoticeMonitor = QStringLiteral("监控器版本更新：V");
// The leading blank sets it off from the text before it.
inline const QString NoticeInvitation = QStringLiteral(" 双击我，复制下载地址。");
inline const QString NoticeAddress = QStringLiteral(" 地址：");
inline const QString AddressCopiedTitle = QStringLiteral("下载地址");
inline const QString AddressCopied = QStringLiteral("下载地址已复制到剪贴板：");
inline const QString NoticeLog = QStringLiteral("发现新版本：");
inline const QString CheckFailed = QStringLiteral("检查新版本失败：");
inline const QString NoVersions = QStringLiteral("版本信息中没有可用的版本号");

} // namespace HelpTexts
