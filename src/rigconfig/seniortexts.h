#pragma once

#include <QString>

// The words of the advanced options ("高级命令"): refusals, the input's and
// the reference window's texts, per family where they differ; each written once.
namespace SeniorTexts {

// Refusals.
inline const QString ZecRefused = QStringLiteral("ZEC高级参数出现非正常参数，添加失败");
inline const QString EthRefused = QStringLiteral("ETH高级参数出现非正常参数，添加失败");
inline const QString XmrRefused = QStringLiteral("XMR高级参数出现非正常参数，添加失败");
// The configuration record ("%key:value!" items in "{...}" on one line) cannot carry these.
inline const QString UncarriableRefused = QStringLiteral("高级参数中不能含有 ! % } 或换行，添加失败");

// The input.
inline const QString ZecPrompt = QStringLiteral("请输入ZEC高级参数");
inline const QString EthPrompt = QStringLiteral("请输入ETH高级参数");
inline const QString XmrPrompt = QStringLiteral("请输入XMR高级参数");
inline const QString Instruction =
    QStringLiteral("    请根据自己需要调整挖矿参数，严格按照提示窗口的命令输入，请不要添加非提示窗口的参数，"
                   "设置不正确的参数将被丢弃或者导致无法启动：");
inline const QString Ok = QStringLiteral("确定");
inline const QString Cancel = QStringLiteral("取消");

// The reference window.
inline const QString ZecReferenceTitle = QStringLiteral("ZEC高级命令提示，按Esc关闭");
inline const QString EthReferenceTitle = QStringLiteral("ETH高级命令提示，按Esc关闭");
inline const QString XmrReferenceTitle = QStringLiteral("XMR高级命令提示，按Esc关闭");
// The first line of the ETH reference.
inline const QString EthDualNote =
    QStringLiteral("在双挖模式下不支持-dpool、-dwal、-dpsw、-dcoin、-dcri五个参数。");
// The last line of an option the miner's NVIDIA build ignores.
inline const QString NvidiaNote = QStringLiteral("Note: for NVIDIA cards this option is not supported.");
// Closes a described option the check refuses (the rig agent sets it itself), before any NVIDIA note.
inline const QString RefusedNote = QStringLiteral("The monitor sets this option itself; it is refused here.");

} // namespace SeniorTexts
