/*
 * Places each control at fixed pixel coordinates while the constructor initializes its members,
 * then sets font, alignment and the note's text. No layout manager is involved, so a new control
 * needs a rectangle clear of the others. Later resizes move only the run log's right edge.
 */
#include "console/topstrip.h"

#include "console/consoletexts.h"
#include "console/runlogview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {
// Hands the widget back with its own type, so that a member is created, named and placed in one
// initializer; the parent given to the widget's constructor owns it.
template <typename W> W* place(W* widget, const QString& name, const QRect& rect)
{
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}
} // namespace

TopStrip::TopStrip(const RunLog& log, QWidget* parent)
    : QWidget(parent), m_addressLabel(place(new QLabel(ConsoleTexts::ServerAddress, this),
                                            QStringLiteral("标签_地址"), {39, 4, 64, 24})),
      m_addresses(place(new QComboBox(this), QStringLiteral("组合框_本机IP"), {15, 30, 112, 20})),
      m_startButton(place(new QPushButton(ConsoleTexts::StartButton, this), QStringLiteral("按钮_开始监控"),
                          {16, 64, 104, 48})),
      m_startWithSystem(place(new QCheckBox(ConsoleTexts::StartWithSystem, this),
                              QStringLiteral("选择框_开机启动"), {143, 14, 106, 16})),
      m_diskless(place(new QCheckBox(ConsoleTexts::DisklessCompat, this), QStringLiteral("选择框_无盘兼容"),
                       {144, 41, 106, 16})),
      m_disklessNote(place(new QLabel(this), QStringLiteral("标签_无盘兼容说明"), {145, 61, 159, 54})),
      m_runLog(place(new RunLogView(log, this), QStringLiteral("超级列表框_运行日志"),
                     {RunLogLeft, 0, 872, Height}))
{
    setFixedHeight(Height);
    // The window's designed face: 12-pixel text, as the controls were sized for it.
    QFont small = font();
    // In pixels, not points: the fixed rectangles do not grow with the screen's font scaling.
    // Child widgets without a font of their own inherit it.
    small.setPixelSize(12);
    setFont(small);

    m_addressLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_addresses->setEditable(false);
    m_disklessNote->setWordWrap(true);
    m_disklessNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Four lines in the designed 54 pixels: the fallback face for Chinese
    // sets its lines wider apart than the face the window was drawn with.
    m_disklessNote->setTextFormat(Qt::RichText);
    // The height is filled in before the note, so a "%1" inside the note would stay as it is. Four
    // lines of 13 pixels take 52.
    m_disklessNote->setText(QStringLiteral("<p style=\"line-height:%1px; -qt-line-height-type:fixed\">%2</p>")
                                .arg(NoteLineHeight)
                                .arg(ConsoleTexts::DisklessNote.toHtmlEscaped()));
}

void TopStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The gap is 1216 - (313 + 872) = 31, so a strip 1216 wide gives the log 872 pixels, as in the
    // constructor. Below 344 the difference turns negative and the width stays 0.
    const int width = std::max(0, event->size().width() - RunLogLeft - RunLogRightGap);
    m_runLog->setGeometry(RunLogLeft, 0, width, Height);
}
