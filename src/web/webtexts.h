#pragma once

#include <QString>

// The web helpers' own words: the fixed lines of every request and the texts
// an operator sees when a request, a pattern or a JSON text fails.
namespace WebTexts {

// Sent unless the caller's header text brings a User-Agent line of its own.
inline const QString UserAgent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
inline const QString UserAgentName = QStringLiteral("User-Agent");

// Default header lines, each left out when the caller's text has that header.
inline const QString AcceptName = QStringLiteral("Accept");
inline const QString AcceptLine = QStringLiteral("Accept: */*");
inline const QString AcceptLanguageName = QStringLiteral("Accept-Language");
inline const QString AcceptLanguageLine = QStringLiteral("Accept-Language: zh-cn");
inline const QString ContentTypeName = QStringLiteral("Content-Type");
inline const QString ContentTypeLine = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
inline const QString RefererPrefix = QStringLiteral("Referer: ");
inline const QString CookiePrefix = QStringLiteral("Cookie: ");
// The value of a cookie that the server removes.
inline const QString DeletedCookieValue = QStringLiteral("deleted");

// Why a request failed, in the operator's words.
inline const QString ErrorInvalidAddress = QStringLiteral("网址无效");
inline const QString ErrorBadSetting = QStringLiteral("网络设置无效（代理或证书文件）");
inline const QString ErrorNoConnection = QStringLiteral("无法连接服务器");
inline const QString ErrorInterrupted = QStringLiteral("连接中断，应答不完整");
inline const QString ErrorTimeout = QStringLiteral("请求超时，服务器没有及时应答");
inline const QString ErrorTls = QStringLiteral("安全连接失败，服务器证书无法验证");
inline const QString ErrorStatus = QStringLiteral("服务器返回错误状态");
inline const QString ErrorBodyTooLarge = QStringLiteral("应答数据过大，已停止接收");
inline const QString ErrorBadRedirect = QStringLiteral("网址跳转过多或不安全");
inline const QString ErrorOther = QStringLiteral("网络请求失败");

// Run log, once at start: the CA file of the settings cannot be used (its
// path follows); web requests trust the system's certificates alone.
inline const QString CaFileMissing = QStringLiteral("找不到CA证书文件，网络请求只信任系统的证书：");
inline const QString CaFileUnreadable = QStringLiteral("CA证书文件无法读取，网络请求只信任系统的证书：");
inline const QString CaFileNoCertificate =
    QStringLiteral("CA证书文件中没有PEM格式的证书，网络请求只信任系统的证书：");

inline const QString PatternError = QStringLiteral("正则表达式错误");
inline const QString JsonError = QStringLiteral("JSON数据格式错误");
inline const QString JsonTooDeep = QStringLiteral("嵌套层数过多");
// "at character N" of an error message; the number follows.
inline const QString AtCharacter = QStringLiteral("，位置 ");

} // namespace WebTexts
