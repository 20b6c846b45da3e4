/*
 * Builds a small fixed-size search window and turns each search result into a rowFound signal or a
 * message. The window keeps no search position of its own: it hands the current field and text to
 * m_search on each call and passes the answer to report(). Enter and the button both run
 * findFirst(), while findNext() is reached by a direct call.
 */
#include "console/searchwindow.h"

#include "base/prompter.h"
#include "console/tabletexts.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// The prompter is held by reference and must outlive the window; the controls are children and go
// with it.
SearchWindow::SearchWindow(const RigTableModel& model, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_search(model), m_prompter(prompter)
{
    setWindowTitle(TableTexts::SearchCaption);
    // The controls have absolute positions and no layout, so size and geometry must change
    // together: the button ends at 37 + 24 = 61 of the 69 px height.
    setFixedSize(DesignClientSize);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_field = new QComboBox(this);
    m_field->setObjectName(TableTexts::SearchFieldName);
    m_field->setEditable(true);
    m_field->addItems({TableTexts::SearchByMiner, TableTexts::SearchByCoin});
    m_field->setCurrentIndex(0);
    m_field->setGeometry(8, 5, 64, 24);

    m_text = new QLineEdit(this);
    m_text->setObjectName(TableTexts::SearchTextName);
    m_text->setGeometry(84, 4, 196, 24);

    m_find = new QPushButton(TableTexts::SearchButton, this);
    m_find->setObjectName(TableTexts::SearchButtonName);
    m_find->setGeometry(213, 37, 64, 24);

    connect(m_text, &QLineEdit::returnPressed, this, &SearchWindow::findFirst);
    connect(m_find, &QPushButton::clicked, this, &SearchWindow::findFirst);
}

void SearchWindow::open()
{
    // Placed only when it was hidden, so a window already open stays where the user moved it.
    if (!isVisible()) {
        if (const QScreen* screen =
                parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        show();
    }
    raise();
    activateWindow();
    // The old text is selected, so typing replaces it.
    m_text->setFocus();
    m_text->selectAll();
}

SearchField SearchWindow::field() const
{
    // The box is editable: anything but the coin item searches miner names.
    return m_field->currentText().trimmed() == TableTexts::SearchByCoin ? SearchField::Coin
                                                                        : SearchField::Miner;
}

void SearchWindow::findFirst()
{
    report(m_search.findFirst(field(), m_text->text()));
}

// Field and text are read anew, so edits made since the last match reach the search too.
void SearchWindow::findNext()
{
    report(m_search.findNext(field(), m_text->text()));
}

void SearchWindow::report(const SearchResult& result)
{
    switch (result.outcome) {
    case SearchOutcome::Found:
        emit rowFound(result.row);
        break;
    case SearchOutcome::NothingFound:
        m_prompter.inform(TableTexts::SearchCaption, TableTexts::SearchNothing);
        break;
    case SearchOutcome::NoFurther:
        m_prompter.inform(TableTexts::SearchCaption, TableTexts::SearchNoFurther);
        break;
    }
}
