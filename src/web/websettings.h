#pragma once

#include <QString>

class RunLog;
class Settings;
class WebClient;

// Gives the program's web client the operator's settings: the CA file of
// [监控器] CA证书文件, trusted beside the system's certificates (a path that
// is not absolute is taken in programFolder). A file that cannot be used is
// said once in the run log, and the client goes on with the system's
// certificates alone: no request fails for it.
void applyWebSettings(WebClient& web, const Settings& settings, const QString& programFolder, RunLog& log);
