#include "rigconfig/seniorinput.h"

#include "base/prompter.h"
#include "rigconfig/seniortexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The reference's text box fills the window; with a thin frame (3 px borders,
// a 27 px caption) the window's outer size is 810 × 708.
constexpr QSize ReferenceSize(804, 678);
constexpr int InputWidth = 460;
constexpr int Gap = 8; // between the two windows

// Read only. Owned by the input (a dialog of the input, since a desktop
// treats only dialogs and tools as owned): the window manager keeps it above
// the settings window (also in full screen) and the input's modality, which
// blocks the settings window, does not reach it, so the operator can scroll
// it while the input is open. Esc closes it.
QWidget* makeReference(SeniorFamily family, QWidget* input)
{
    auto* window = new QWidget(input, Qt::Dialog);
    window->setObjectName(QStringLiteral("窗口_高级命令提示"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Senior::referenceTitle(family));
    window->setFixedSize(ReferenceSize);

    auto* text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("编辑框_高级提示内容"));
    text->setGeometry(QRect(QPoint(), ReferenceSize));
    text->setReadOnly(true);
    // Fixed pitch and a tab stop past the longest option name line the descriptions up.
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setTabStopDistance(QFontMetricsF(text->font()).horizontalAdvance(QStringLiteral("-retrydelay  ")));
    text->setPlainText(Senior::referenceText(family));

    new QShortcut(QKeySequence(Qt::Key_Escape), window, window, &QWidget::close);
    return window;
}

// The input and the controls its OK button reads.
struct Input {
    QDialog* dialog = nullptr;
    QLineEdit* entry = nullptr;
    QPushButton* ok = nullptr;
};

Input makeInput(QWidget* parent, SeniorFamily family, const QString& current)
{
    Input input;
    input.dialog = new QDialog(parent);
    QDialog* dialog = input.dialog;
    dialog->setObjectName(QStringLiteral("窗口_高级参数"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Senior::prompt(family));

    auto* instruction = new QLabel(Senior::instruction(), dialog);
    instruction->setObjectName(QStringLiteral("标签_高级参数说明"));
    instruction->setWordWrap(true);
    input.entry = new QLineEdit(current, dialog);
    input.entry->setObjectName(QStringLiteral("编辑框_高级参数"));
    auto* buttons = new QDialogButtonBox(dialog);
    // OK runs the check before anything closes, so it is not wired to accept().
    input.ok = buttons->addButton(SeniorTexts::Ok, QDialogButtonBox::AcceptRole);
    input.ok->setObjectName(QStringLiteral("按钮_确定"));
    input.ok->setDefault(true); // Enter in the entry
    QPushButton* cancel = buttons->addButton(SeniorTexts::Cancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(instruction);
    layout->addWidget(input.entry);
    layout->addWidget(buttons);
    // The instruction wraps, so the height follows from the width.
    dialog->setFixedSize(InputWidth, dialog->heightForWidth(InputWidth));
    return input;
}

// The reference on the left, the input beside it on the right, the pair
// centred on the parent's screen; on a narrow screen the input moves left
// over the reference rather than off the screen.
void placeSideBySide(QWidget* reference, QWidget* input, const QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int width = ReferenceSize.width() + Gap + input->width();
    QRect pair(0, 0, width, ReferenceSize.height());
    pair.moveCenter(area.center());
    pair.moveLeft(std::max(area.left(), pair.left()));
    pair.moveTop(std::max(area.top(), pair.top()));
    reference->move(pair.topLeft());
    const int inputLeft =
        std::min(pair.left() + ReferenceSize.width() + Gap, area.right() + 1 - input->width());
    input->move(std::max(area.left(), inputLeft),
                pair.top() + (ReferenceSize.height() - input->height()) / 2);
}

} // namespace

void SeniorInput::edit(QWidget* parent, SeniorFamily family, const QString& current, Prompter& prompter,
                       std::function<void(const QString&)> onAccepted)
{
    const Input input = makeInput(parent, family, current);
    QDialog* dialog = input.dialog;
    QWidget* reference = makeReference(family, dialog);
    // A refusal comes up over the input, which sits over the settings window.
    std::shared_ptr<Prompter> inputPrompter = prompter.over(dialog);
    QLineEdit* entry = input.entry;

    // The reference goes with its input, however that ends (its child, it
    // also goes when the input goes with the settings window).
    QObject::connect(dialog, &QDialog::finished, reference, &QWidget::close);

    QObject::connect(input.ok, &QPushButton::clicked, dialog,
                     [dialog, entry, family, inputPrompter, onAccepted = std::move(onAccepted)] {
                         const QString text = entry->text();
                         const Senior::CheckResult result = Senior::check(family, text);
                         if (!result.accepted) {
                             // Kept as typed, so the operator corrects it rather than retypes it.
                             entry->setFocus();
                             inputPrompter->warn(Senior::prompt(family), result.refusal);
                             return;
                         }
                         // Copied first: closing schedules the dialog, and this lambda, for deletion.
                         const auto accepted = onAccepted;
                         dialog->accept();
                         if (accepted)
                             accepted(text);
                     });

    placeSideBySide(reference, dialog, parent);
    dialog->open(); // window modal, no nested event loop
    // After the input has its own window: only then is the reference owned by it.
    reference->show();
    dialog->activateWindow();
    entry->setFocus(Qt::ActiveWindowFocusReason);
}
