#pragma once

#include <QString>

// The restore password's own words and settings names, each written once here.
namespace LockTexts {

// Title of every message the two password windows show.
inline const QString MessageTitle = QStringLiteral("岚迈―矿工监控程序");

// Set-password window.
inline const QString SetPasswordHeading = QStringLiteral("设置托盘恢复密码");
inline const QString CurrentPassword = QStringLiteral("当前密码");
inline const QString NewPassword = QStringLiteral("设置密码");
inline const QString ConfirmPassword = QStringLiteral("确认密码");

// Enter-password window.
inline const QString EnterPasswordHeading = QStringLiteral("输入恢复密码");
inline const QString EnterAgain = QStringLiteral("重新输入密码");
inline const QString Password = QStringLiteral("输入密码");

inline const QString Confirm = QStringLiteral("确认");
inline const QString Cancel = QStringLiteral("取消");

// Messages. The wrong-password ones say only that the entry was wrong.
inline const QString Mismatch = QStringLiteral("两次输入密码不一致");
inline const QString WrongCurrent = QStringLiteral("当前密码错误");
inline const QString WrongPassword = QStringLiteral("密码错误");
inline const QString EmptyPassword = QStringLiteral("新密码不能为空");
inline const QString TooLong = QStringLiteral("密码最多20个字符");
inline const QString NotSaved = QStringLiteral("密码未能保存，请检查程序目录能否写入");

} // namespace LockTexts
