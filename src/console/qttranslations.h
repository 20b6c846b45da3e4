#pragma once

// Qt's own texts (the OK, Yes and No of message boxes, the file dialog) in
// Chinese, like the rest of the program. Returns false when the translations
// are not installed; the texts then stay English.
bool loadQtChineseTexts();
