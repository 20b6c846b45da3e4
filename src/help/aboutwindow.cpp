/*
 * Builds the about window in one pass and returns it already shown. The maker's details are read
 * from the settings at each opening, and the contact lines, the warning and the rights holder are
 * filled from them. Closing the window, by its button or its title bar, also deletes it.
 */
#include "help/aboutwindow.h"

#include "base/namedcontrols.h"
#include "base/productinfo.h"
#include "help/helptexts.h"
#include "help/productpicture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr char WindowName[] = "窗口_关于我们";

// Leaves out a detail without a value together with its words, so no bare label shows: with
// website and e-mail alone set the result is two lines, with nothing set an empty string.
QString contactLines(const ProductInfo& info)
{
    QStringList lines;
    const auto add = [&](const QString& words, const QString& value) {
        if (!value.isEmpty())
            lines << words + value;
    };
    add(HelpTexts::WebsiteLine, info.website);
    add(HelpTexts::WeiboLine, info.weibo);
    add(HelpTexts::EmailLine, info.email);
    add(HelpTexts::ChatGroupLine, info.chatGroup);
    return lines.join(u'\n');
}

} // namespace

QWidget* AboutWindow::open(QWidget* parent, const Settings& settings)
{
    using namespace NamedControls;
    const ProductInfo info = ProductInfo::load(settings);
    // Qt::Tool: the narrow title of a tool window, and no taskbar entry.
    auto* window = new QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    window->setObjectName(QLatin1String(WindowName));
    // The pointer returned below dangles once the operator closes the window; a caller that keeps
    // it needs a QPointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(HelpTexts::AboutTitle);
    // 380 × 398 with the tool window's frame and title.
    window->setFixedSize(374, 372);
    setWhite(window);

    QLabel* picture = label(window, u"图片框_loge"_s, {}, QRect(52, 0, 210, 140));
    picture->setPixmap(ProductPicture::draw(QSize(210, 140)));
    // Starts at x 232, inside the picture that spans 52 to 262, so it is raised to stay visible
    // above it.
    label(window, u"标签_版本"_s, HelpTexts::Version, QRect(232, 16, 104, 24))->raise();
    QLabel* contact = label(window, u"标签_QQ群"_s, contactLines(info), QRect(86, 152, 201, 88));
    contact->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    contact->setWordWrap(true);
    // Lets the operator select and copy an address or group number.
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* warning = new QPlainTextEdit(window);
    warning->setObjectName(u"编辑框_警告"_s);
    warning->setGeometry(24, 246, 320, 43);
    warning->setReadOnly(true);
    // The box is only 43 pixels high; a lasting scroll bar shows that the text may go on.
    warning->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    warning->setPlainText(HelpTexts::WarningIndent + info.aboutWarning);

    label(window, u"标签_版权"_s, info.rightsHolder, QRect(72, 298, 208, 24));
    QPushButton* ok = button(window, u"按钮_确定"_s, HelpTexts::Ok, QRect(256, 333, 88, 24));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, window, &QWidget::close);
    showCentred(window, parent);
    // Puts the keyboard on the button instead of the read-only text box, so Space closes the
    // window.
    ok->setFocus();
    return window;
}
