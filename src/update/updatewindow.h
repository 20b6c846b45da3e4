#pragma once

#include "base/prompter.h"
#include "riglink/rigrecord.h"
#include "update/updatebatch.h"

#include <QList>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QFileDialog;
class QLineEdit;
class QPushButton;

// "软件更新" (410 × 300): the rigs of the batch with their statuses, the
// chosen file, 添加文件, 开始 and 取消. On top, centred on the screen; the
// update port is open while it is.
class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    // Opens the window for the ticked rigs that are online; with none, tells
    // the operator so and opens nothing. The front end keeps it to one.
    static UpdateWindow* open(QWidget* parent, const UpdateContext& context, const QList<RigKey>& ticked,
                              const UpdateBatch::Timeouts& timeouts = {});

    ~UpdateWindow() override;

    UpdateBatch& batch() { return *m_batch; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    UpdateWindow(QWidget* parent, const UpdateContext& context, const QList<RigKey>& rigs,
                 const UpdateBatch::Timeouts& timeouts);
    void chooseFile();
    void showFile();
    void showRunning(bool running);

    // The window's and the batch's messages come up over this window, which
    // stays on top.
    std::unique_ptr<Prompter> m_prompter;
    UpdateBatch* m_batch;
    QLineEdit* m_path;
    QPushButton* m_addFile;
    QPushButton* m_start;
    QFileDialog* m_dialog = nullptr;
    bool m_closeConfirmed = false;
};
