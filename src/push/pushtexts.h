#pragma once

#include <QString>

// The push alarms' own words and the fixed pieces of what they send, each
// written once here.
namespace PushTexts {

// Binding window.
inline const QString WindowTitle = QStringLiteral("登录手机");
inline const QString BindTab = QStringLiteral("绑定手机");
inline const QString DetailsTab = QStringLiteral("完善资料");
inline const QString Quit = QStringLiteral("退出");
inline const QString Next = QStringLiteral("下一步 >");
inline const QString Back = QStringLiteral("< 上一步");
inline const QString Finish = QStringLiteral("完成");
inline const QString StepOne =
    QStringLiteral("1、扫描下面的二维码关注岚迈矿工服务号，选择我的矿机绑定手机。");
inline const QString StepTwo = QStringLiteral("2、输入以绑定的岚迈矿工服务号的手机号，点下一步");
inline const QString PhoneLabel = QStringLiteral("手机号：");
inline const QString StepThreeBlank = QStringLiteral("3、");
inline const QString StepThreeRegistered = QStringLiteral("3、您已经成功注册过，确认信息后点完成");
inline const QString StepThreeIncomplete =
    QStringLiteral("3、需要完善注册信息，请填写绑定服务号的微信号，以及您的邮箱");
inline const QString WeChatLabel = QStringLiteral("与手机绑定的微信号");
inline const QString EmailLabel = QStringLiteral("您的邮箱");

// Window titles while a request runs.
inline const QString CheckingPhone = QStringLiteral("正在验证手机号请稍后……");
inline const QString Submitting = QStringLiteral("，正在提交绑定信息请稍后……"); // after the phone

// Field checks, in their order: title and message.
inline const QString Incomplete = QStringLiteral("信息填写不全");
inline const QString PhoneEmpty = QStringLiteral("手机号不可以为空！");
inline const QString PhoneWrongTitle = QStringLiteral("手机号填写错误");
inline const QString PhoneWrong =
    QStringLiteral("手机号填写错误，请填写11为手机号，中间不包括空格和其他符号！");
inline const QString WeChatEmpty = QStringLiteral("微信号不可以为空！");
inline const QString WeChatWrongTitle = QStringLiteral("微信号错误");
inline const QString WeChatWrong = QStringLiteral("微信号不能以数字开头！");
inline const QString EmailEmpty = QStringLiteral("邮箱不可以为空！");
inline const QString EmailWrongTitle = QStringLiteral("邮箱错误");
inline const QString EmailWrong = QStringLiteral("请填写正确的邮箱地址！");
// The patterns of the checks (ECMAScript, as Pattern reads them).
inline const QString PhonePattern = QStringLiteral("1[3,4,5,8,7]\\d{9}");
inline const QString WeChatDigitPattern = QStringLiteral("\\d");
inline const QString EmailPattern = QStringLiteral("\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*");

// Lookup and registration outcomes.
inline const QString NotBoundTitle = QStringLiteral("未绑定手机号");
inline const QString NotBound =
    QStringLiteral("，未在岚迈矿工服务号绑定，请确认绑定后点下一步继续。"); // "手机号：" + phone before
inline const QString BindFailedTitle = QStringLiteral("绑定失败");
inline const QString BindFailed = QStringLiteral("，绑定失败，失败码："); // phone before, code after
inline const QString BoundTitle = QStringLiteral("微信绑定成功");
inline const QString Bound =
    QStringLiteral("您已成功将微信与监控端绑定，告警信息将会通过岚迈矿工服务号发送到您手机上");
inline const QString RegisterFailed = QStringLiteral("微信告警绑定失败！");
inline const QString TimedOut = QStringLiteral("微信绑定连接超时，请稍后再试！");
// A reply that is not the service's JSON (a network's login page, a proxy's error page).
inline const QString BadReply = QStringLiteral("微信绑定服务的回复无法识别，请检查推送服务地址后再试！");
inline const QString RegisterOk = QStringLiteral("添加成功"); // the registration reply's "msg"
// An existing binding: title, then WeChat ID + text + phone.
inline const QString ExistingTitle = QStringLiteral("微信告警");
inline const QString Existing = QStringLiteral("，已成功绑定微信，绑定微信手机号：");
// No push service in the settings: said by the window and the association.
inline const QString NotConfigured = QStringLiteral(
    "本监控器未配置微信告警服务（install.ini 的 [推送服务] 中没有查询地址），手机告警不会发送。");

// Log file: a binding request that failed, before the reason.
inline const QString LookupFailedNote = QStringLiteral("微信绑定：手机号验证失败，");
inline const QString RegisterFailedNote = QStringLiteral("微信绑定：提交绑定信息失败，");

// Run log.
inline const QString AssociationFailed = QStringLiteral("启动微信关联失败，失败码：");
inline const QString CapReached = QStringLiteral("超过每日微信发送%1条上限，不能继续发送，0点后恢复。");
// The day's last message, behind CapReached: the alarms held back today.
inline const QString HeldBack = QStringLiteral("今日另有%1条告警未推送，详情请查看监控端运行日志。");
// That message as a template message, where no customer-service address is set.
inline const QString SummaryFirst = QStringLiteral("告警推送已达上限");
inline const QString SummaryRemark = QStringLiteral("0点后恢复推送");
// Once a day per address: its rigs have used their share ("%1": address, "%2": messages).
inline const QString SourceShareReached =
    QStringLiteral("来自 %1 的矿机今日已用完微信告警份额（%2条），其余告警只记入日志。");
inline const QString Sent = QStringLiteral("微信告警发送成功。");
inline const QString SendFailed = QStringLiteral("微信告警发送失败，错误为：");
// The push channel's own lines when a service answers badly or not at all;
// the reason (WebAnswer::errorText, or UnreadableReply) follows.
inline const QString AssociationNoReply = QStringLiteral("启动微信关联失败，推送服务没有正常应答：");
inline const QString UnreadableReply = QStringLiteral("应答内容无法识别");
inline const QString TokenFailed = QStringLiteral("微信告警发送失败，无法取得访问令牌，%1条告警未发送：");
// The token request refused with the service's own errcode, told as a failed message tells it.
inline const QString TokenRefused =
    QStringLiteral("微信告警发送失败，无法取得访问令牌，%1条告警未发送，错误为：%2");
inline const QString CountFailed = QStringLiteral("微信发送计数查询失败，按本机计数继续：");
// lanmai.ini: the path follows.
inline const QString CountFileUnreadable = QStringLiteral("微信发送计数文件无法读取，今日从0开始计数：");
inline const QString CountFileUnsaved = QStringLiteral("微信发送计数无法保存，重新启动后将从0开始计数：");

// Status uploads. The run log: a round of per-rig uploads still running when
// the next is due (that one is let pass).
inline const QString UploadRoundSkipped = QStringLiteral("上一轮矿机状态上传尚未完成，本轮跳过。");
// The log file only, at most one line per round:
// rigs in the round, rigs failed, then why the first one failed.
inline const QString UploadRigsFailed = QStringLiteral("矿机状态上传：%1 台中 %2 台失败，%3");
// Added when the round ended early after failures in a row: rigs not sent.
inline const QString UploadRoundAbandoned = QStringLiteral("；连续失败，本轮其余 %1 台不再上传");
inline const QString UploadSummaryFailed = QStringLiteral("矿场汇总上传失败，%1");

// Reply members, read with these patterns (group 1 of the first match).
inline const QString CodeReply = QStringLiteral("\"code\":(\\d),");
inline const QString EmailReply = QStringLiteral("\"Email\":\"(.*?)\",");
inline const QString WeChatReply = QStringLiteral("\"WeChat\":\"(.*?)\",");
inline const QString OpenIdReply = QStringLiteral("\"openid\":\"(.*?)\",");
inline const QString MsgReply = QStringLiteral("\"msg\":\"(.*?)\"");
inline const QString TokenReply = QStringLiteral("\"access_token\":\"(.*?)\"");
inline const QString ErrCodeReply = QStringLiteral("\"errcode\":(.*?),");
inline const QString NubReply = QStringLiteral("\"nub\":\"(.*?)\",");
inline const QString MaxReply = QStringLiteral("\"max\":\"(.*?)\"}");

// Template message colours.
inline const QString FirstColour = QStringLiteral("#FF0000");
inline const QString BodyColour = QStringLiteral("#173177");
inline const QString RemarkColour = QStringLiteral("#228B22");

// The customer-service text message, built from fixed pieces around the
// openid, the text and the account.
inline const QString CustomerOpen = QStringLiteral("{\"touser\":\"");
inline const QString CustomerText = QStringLiteral("\",\"msgtype\": \"text\",\"text\": {\"content\": \"");
inline const QString CustomerAccount = QStringLiteral("\"},\"customservice\":{\"kf_account\": \"");
inline const QString CustomerClose = QStringLiteral("\"}}");

} // namespace PushTexts
